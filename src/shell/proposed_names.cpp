/*
 * Works out the path a file dialog starts with. Open dialogs return from the switch with the last
 * path or its folder. Save dialogs choose a base name and an extension there and go on to the
 * common end, which falls back on the last file's name when the base is empty and puts the last
 * file's folder in front.
 */
#include "shell/proposed_names.h"

#include "formats/omt_format.h"
#include "formats/text_scan.h"

#include <algorithm>

namespace kalvex {
namespace {

// The name without the given extension (any letter case), '/' made '_'.
std::string baseName(std::string name, std::string_view extension) {
    // Removed so that adding the dialog's extension does not double it; a '/' left in the name
    // would read as a folder, so "brow/up" becomes "brow_up".
    if (hasExtension(name, extension))
        name.resize(name.size() - extension.size());
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::string selectedRecordName(const MorphDocument& doc) {
    return doc.hasSelectedMT() ? doc.MTList[static_cast<size_t>(doc.selectedMT)].name
                               : std::string();
}

} // namespace

std::string proposedSavePath(FileDialogKind kind, const WindowDocument& doc,
                             const ShellState& shell, bool wholeList) {
    std::string base, extension;
    switch (kind) {
    case FileDialogKind::OpenObj:
    case FileDialogKind::OpenMt:
    case FileDialogKind::ImportScene:
    case FileDialogKind::OpenLandmarks:
        return shell.filePath;
    case FileDialogKind::OpenTransferTarget:
    case FileDialogKind::OpenWrapTarget:
        // The last file only when it is a mesh: after a list load it is the list.
        if (hasExtension(shell.filePath, ".obj"))
            return shell.filePath;
        return std::string(folderPart(shell.filePath));
    case FileDialogKind::SaveObj:
        base = baseName(doc.currentModel().name, ".obj");
        extension = ".obj";
        break;
    case FileDialogKind::SaveMt:
        // A list file name wins over the selected record's name and gives ".lmt" whatever
        // wholeList says.
        if (!doc.listSession.fileName().empty()) {
            base = baseName(doc.listSession.fileName(), ".lmt");
            extension = ".lmt";
        } else {
            base = baseName(selectedRecordName(doc), ".omt");
            extension = wholeList ? ".lmt" : ".omt";
        }
        break;
    case FileDialogKind::ExportGltf:
        base = baseName(doc.model1.name, ".obj");
        extension = ".gltf";
        break;
    case FileDialogKind::SaveTransferredList:
        extension = ".lmt"; // named after the target mesh, the last file chosen
        break;
    case FileDialogKind::SaveFitted:
        base = baseName(doc.model1.name, ".obj");
        // An empty name must stay empty: a bare "_fitted" would keep the fallback below from
        // running.
        if (!base.empty())
            base += "_fitted";
        extension = ".obj";
        break;
    case FileDialogKind::SaveLandmarks:
        base = baseName(doc.model1.name, ".obj");
        if (!base.empty())
            base += "_landmarks";
        extension = ".txt";
        break;
    }
    if (base.empty()) {
        // Nothing named: the last file's name, with this dialog's extension.
        const std::string_view last = fileNamePart(shell.filePath);
        // Without a dot rfind gives npos and min keeps the whole name. "head.v2.obj" becomes
        // "head.v2"; ".obj" becomes empty, and nothing is proposed.
        base = std::string(last.substr(0, std::min(last.size(), last.rfind('.'))));
        if (base.empty())
            return {};
    }
    // Joined without a separator, so this relies on folderPart keeping the trailing one.
    return std::string(folderPart(shell.filePath)) + base + extension;
}

} // namespace kalvex
