/*
 * Turns a path, however it reached the program, into one call of a load, save, export or import
 * command. runChosenFile serves the file dialogs, dropFiles the main window and openStartupFile
 * the command line. The first reads the path from ShellState::filePath, so the caller stores it
 * there beforehand; the other two store it themselves before they load. The latter two also answer
 * with the panel refresh that the caller still has to run.
 */
#include "shell/chosen_files.h"

#include "exchange/gltf_export.h"
#include "exchange/scene_import.h"
#include "formats/omt_format.h"
#include "shell/gltf_command.h"
#include "shell/import_command.h"

namespace kalvex {
namespace {

constexpr const char* kOpenFailed = "ファイル読み込みに失敗";
constexpr const char* kSaveFailed = "ファイル保存に失敗";
constexpr const char* kUnsupported = "未対応の拡張子のファイルです。";

// The chosen file goes below the text, as in the other error boxes.
bool refuse(FileCommandContext& context, const char* caption) {
    showWrongExtension(context, caption, context.shell.filePath);
    return false;
}

} // namespace

// path refers to the stored string and is no copy, so filePath must not change while a command
// runs. The commands' own results are dropped here: they have already reported their failures.
bool runChosenFile(FileDialogKind kind, FileCommandContext& context) {
    const std::string& path = context.shell.filePath;
    switch (kind) {
    case FileDialogKind::OpenObj:
        if (!hasExtension(path, ".obj"))
            return refuse(context, kOpenFailed);
        loadObj(context, path);
        return true;
    case FileDialogKind::SaveObj:
        if (!hasExtension(path, ".obj"))
            return refuse(context, kSaveFailed);
        saveObj(context, path);
        return true;
    case FileDialogKind::OpenMt:
        // The extension picks between two different effects: an .omt adds one record to the list,
        // while an .lmt replaces the whole list.
        if (hasExtension(path, ".omt"))
            loadMorphTarget(context, path);
        else if (hasExtension(path, ".lmt"))
            loadMorphTargetList(context, path);
        else
            return refuse(context, kOpenFailed);
        return true;
    case FileDialogKind::SaveMt:
        // Here too the extension decides how much is written: an .omt takes the selected record,
        // an .lmt the whole list.
        if (hasExtension(path, ".omt"))
            saveMorphTarget(context, path);
        else if (hasExtension(path, ".lmt"))
            saveMorphTargetList(context, path);
        else
            return refuse(context, kSaveFailed);
        return true;
    case FileDialogKind::ExportGltf:
        if (!hasGltfExtension(path))
            return refuse(context, kSaveFailed);
        exportGltfFile(context, path);
        return true;
    case FileDialogKind::ImportScene:
        if (!hasSceneExtension(path))
            return refuse(context, kOpenFailed);
        runSceneImport(context, path);
        return true;
    case FileDialogKind::OpenTransferTarget:
    case FileDialogKind::SaveTransferredList:
        return false; // the transfer takes both paths at once (transfer_command.h)
    case FileDialogKind::OpenWrapTarget:
    case FileDialogKind::OpenLandmarks:
    case FileDialogKind::SaveFitted:
    case FileDialogKind::SaveLandmarks:
        return false; // the wrap takes its three paths at once (wrap_command.h)
    }
    // Every enumerator returns inside the switch, so this line is reached only by a value outside
    // the enumeration.
    return false;
}

PanelRefresh dropFiles(const std::vector<std::string>& paths, FileCommandContext& context) {
    // Tested before filePath is written, so a refused drop of several files keeps the path stored
    // earlier.
    if (paths.size() > 1) {
        context.messages.show({MessageOwner::MainWindow,
                               "2つ以上のファイルをまとめて開くことはできません。",
                               "注意",
                               {}});
        return PanelRefresh::None;
    }
    // An empty drop ends without a message, and paths[0] below needs at least one entry.
    if (paths.empty())
        return PanelRefresh::None;
    context.shell.filePath = paths[0];
    const std::string& path = paths[0];
    if (hasExtension(path, ".obj")) {
        loadObj(context, path);
        // The refresh is returned even when the load failed, because loadObj recomputes normals,
        // flags and pivot on the kept model too. A failed scene import returns before it changes
        // anything, hence None there.
        return PanelRefresh::AfterObj;
    }
    if (hasExtension(path, ".omt")) {
        loadMorphTarget(context, path);
        return PanelRefresh::AfterMt;
    }
    if (hasExtension(path, ".lmt")) {
        loadMorphTargetList(context, path); // asks first when it would replace a changed list
        return PanelRefresh::AfterMt;
    }
    if (hasSceneExtension(path))
        return runSceneImport(context, path) ? PanelRefresh::AfterImport : PanelRefresh::None;
    logOpenFailure(context, path + ": " + kUnsupported);
    showError(context, kUnsupported, path);
    return PanelRefresh::None;
}

PanelRefresh openStartupFile(const StartupOpen& open, FileCommandContext& context) {
    switch (open.kind) {
    case StartupKind::Obj:
        // loadObj writes into currentSlot, so the slot has to be switched first. Without a slot in
        // the request the current one is used.
        if (open.slot)
            context.doc.currentSlot = *open.slot;
        context.shell.filePath = open.path;
        loadObj(context, open.path);
        return PanelRefresh::AfterObj;
    case StartupKind::MorphTarget:
        context.shell.filePath = open.path;
        loadMorphTarget(context, open.path);
        return PanelRefresh::AfterMt;
    case StartupKind::MorphTargetList:
        context.shell.filePath = open.path;
        loadMorphTargetList(context, open.path);
        return PanelRefresh::AfterMt;
    case StartupKind::Scene:
        context.shell.filePath = open.path;
        return runSceneImport(context, open.path) ? PanelRefresh::AfterImport : PanelRefresh::None;
    case StartupKind::Unsupported:
        // Unlike a dropped file of an unknown kind, this one never gets into filePath.
        logOpenFailure(context, open.path + ": " + kUnsupported);
        showError(context, kUnsupported, open.path);
        return PanelRefresh::None;
    }
    return PanelRefresh::None;
}

} // namespace kalvex
