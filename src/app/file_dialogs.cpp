/*
 * Asks the user for a file and hands the choice to the command that reads or writes it. The public
 * functions differ in the dialog kind they pass on; a table keyed by that kind supplies title,
 * filters and suffix, and a proposed path decides where the dialog starts. The choice travels
 * through the shell state, not through return values: the path and title are stored there first,
 * and the command runs only after that. A cancelled dialog leaves both as they were.
 */
#include "app/file_dialogs.h"

#include "app/display_text.h"
#include "shell/proposed_names.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace kalvex {
namespace {

// The texts are UTF-8 literals and need fromUtf8 before Qt shows them; the suffix is plain ASCII
// without its dot.
struct DialogSettings {
    bool save;
    const char* title;
    QStringList filters;
    const char* defaultSuffix;
};

// The order of the filters matters: the first one is selected when the proposal matches none. The
// suffix is independent of it: the morph-target kinds list .lmt first but complete a bare name
// with "omt". A new kind needs at least one filter, because chooseFile takes the first without
// checking.
DialogSettings settingsFor(FileDialogKind kind) {
    const QStringList obj = {QString::fromUtf8("OBJ ファイル (*.obj)"),
                             QString::fromUtf8("All Files (*.*)")};
    const QStringList mt = {QString::fromUtf8("LMTファイル (*.lmt)"),
                            QString::fromUtf8("MT ファイル (*.omt)"),
                            QString::fromUtf8("All Files (*.*)")};
    switch (kind) {
    case FileDialogKind::OpenObj:
        return {false, "ファイルを開く", obj, "obj"};
    case FileDialogKind::SaveObj:
        return {true, "ファイルを保存", obj, "obj"};
    case FileDialogKind::OpenMt:
        return {false, "ファイルを開く", mt, "omt"};
    case FileDialogKind::SaveMt:
        return {true, "ファイルを保存", mt, "omt"};
    case FileDialogKind::ExportGltf:
        return {true,
                "ファイルを保存",
                {QString::fromUtf8("glTF (*.gltf)"), QString::fromUtf8("glTF バイナリ (*.glb)")},
                "gltf"};
    case FileDialogKind::ImportScene:
        // The patterns of a name filter are split at spaces only: the text shown keeps the
        // ';' list, and the details after it, which the dialog hides, hold the patterns.
        return {false,
                "ファイルを開く",
                {QString::fromUtf8("glTF/FBX ファイル (*.gltf;*.glb;*.fbx) (*.gltf *.glb *.fbx)")},
                "gltf"};
    case FileDialogKind::OpenTransferTarget:
        return {
            false, "転送先のOBJファイルを開く", {QString::fromUtf8("OBJ ファイル (*.obj)")}, "obj"};
    case FileDialogKind::SaveTransferredList:
        return {true, "転送したMTリストを保存", {QString::fromUtf8("LMTファイル (*.lmt)")}, "lmt"};
    case FileDialogKind::OpenWrapTarget:
        return {false, "ファイルを開く", {QString::fromUtf8("OBJ ファイル (*.obj)")}, "obj"};
    case FileDialogKind::OpenLandmarks:
        return {false,
                "ファイルを開く",
                {QString::fromUtf8("ランドマーク (*.txt)"), QString::fromUtf8("All Files (*.*)")},
                "txt"};
    case FileDialogKind::SaveFitted:
        return {true, "ファイルを保存", {QString::fromUtf8("OBJ ファイル (*.obj)")}, "obj"};
    case FileDialogKind::SaveLandmarks:
        return {true,
                "ファイルを保存",
                {QString::fromUtf8("ランドマーク (*.txt)"), QString::fromUtf8("All Files (*.*)")},
                "txt"};
    }
    return {false, "", {}, ""};
}

bool chooseAndRun(QWidget* owner, FileDialogKind kind, FileCommandContext& context,
                  bool wholeList = false) {
    // The proposal is taken before the dialog opens, because an accepted dialog overwrites
    // shell.filePath.
    const std::string proposed = proposedSavePath(kind, context.doc, context.shell, wholeList);
    if (!chooseFile(owner, kind, context.shell, proposed))
        return false;
    return runChosenFile(kind, context);
}

} // namespace

bool chooseFile(QWidget* owner, FileDialogKind kind, ShellState& shell,
                const std::string& proposed) {
    const DialogSettings settings = settingsFor(kind);
    QFileDialog dialog(owner, QString::fromUtf8(settings.title));
    dialog.setObjectName("fileDialog");
    dialog.setAcceptMode(settings.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // ExistingFile accepts only a file that is already there, while AnyFile lets a save name a new
    // one.
    dialog.setFileMode(settings.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (kind == FileDialogKind::ImportScene)
        dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(settings.filters);
    dialog.selectNameFilter(settings.filters.first());
    dialog.setDefaultSuffix(QString::fromLatin1(settings.defaultSuffix));
    if (!proposed.empty()) {
        // decodeName reverses the encodeName in pathBytes, so a path stored by an earlier dialog
        // comes back as the same name.
        const QFileInfo start(QFile::decodeName(proposed.c_str()));
        dialog.setDirectory(start.absolutePath());
        // The filter of the proposed extension, so that the name and the filter agree.
        const QString pattern = QStringLiteral("*.") + start.suffix().toLower();
        // The first filter holding the pattern wins. Saving with the proposal "face.lmt" gives
        // "*.lmt", which selects the LMT filter and changes the default suffix from "omt" to
        // "lmt". An extension no filter lists, such as "face.txt" for an OBJ, does not match "*.*"
        // either, so the first filter and the preset suffix stay.
        for (const QString& filter : settings.filters)
            if (filter.contains(pattern)) {
                dialog.selectNameFilter(filter);
                if (settings.save) // a typed name without extension gets the proposed one
                    dialog.setDefaultSuffix(start.suffix());
                break;
            }
        if (!start.fileName().isEmpty()) // a folder alone leaves the name field empty
            dialog.selectFile(start.fileName());
    }
    // The file the dialog accepted: its folder may still be listing, and the file it proposed
    // be selected once the listing is in, before exec returns.
    QString chosen;
    QObject::connect(&dialog, &QFileDialog::fileSelected,
                     [&chosen](const QString& file) { chosen = file; });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog's own selection is used only when the signal delivered no name; if that is empty
    // too, the call counts as cancelled.
    if (chosen.isEmpty() && !dialog.selectedFiles().isEmpty())
        chosen = dialog.selectedFiles().first();
    if (chosen.isEmpty())
        return false;
    // Both fields are set together from the same choice, as file system bytes: for
    // "/work/face.obj" the title is "face.obj".
    shell.filePath = pathBytes(chosen);
    shell.fileTitle = pathBytes(QFileInfo(chosen).fileName());
    return true;
}

bool openObjDialog(QWidget* owner, FileCommandContext& context) {
    return chooseAndRun(owner, FileDialogKind::OpenObj, context);
}

bool saveObjDialog(QWidget* owner, FileCommandContext& context) {
    return chooseAndRun(owner, FileDialogKind::SaveObj, context);
}

bool openMtDialog(QWidget* owner, FileCommandContext& context) {
    return chooseAndRun(owner, FileDialogKind::OpenMt, context);
}

// The flag affects only the proposed name; the command that runs afterwards gets the kind and the
// context, not the flag.
bool saveMtDialog(QWidget* owner, FileCommandContext& context, bool wholeList) {
    return chooseAndRun(owner, FileDialogKind::SaveMt, context, wholeList);
}

bool exportGltfDialog(QWidget* owner, FileCommandContext& context) {
    return chooseAndRun(owner, FileDialogKind::ExportGltf, context);
}

bool importSceneDialog(QWidget* owner, FileCommandContext& context) {
    return chooseAndRun(owner, FileDialogKind::ImportScene, context);
}

} // namespace kalvex
