/*
 * Turns a path into the command that reads or writes it, chosen by the file's extension. The three
 * entry points serve the file dialogs, files dropped on the window and a file opened at startup.
 * The commands take no path argument: it travels in context.shell.filePath, so that has to be set
 * before a command is called. Dialogs get back 0 or -1, the other two a code that says which
 * refresh should follow.
 */
#include "app/chosen_files.h"

#include "app/gltf_command.h"
#include "app/import_command.h"
#include "exchange/gltf_export.h"
#include "exchange/scene_import.h"
#include "formats/omt_format.h"

namespace kalvex {
namespace {

constexpr const char* kOpenFailed = "ファイル読み込みに失敗";
constexpr const char* kSaveFailed = "ファイル保存に失敗";
constexpr const char* kUnsupported = "未対応の拡張子のファイルです。";

// The chosen file goes below the text, as in the other error boxes.
int refuse(FileCommandContext& context, const char* caption) {
    showWrongExtension(context, caption, context.shell.filePath);
    return -1;
}

} // namespace

// Expects the chosen path in context.shell.filePath already. A result of 0 means that the
// extension fitted and the command was called, not that it succeeded: what the command did is not
// looked at here. A wrong extension shows the error and gives -1.
int runChosenFile(FileDialogKind kind, FileCommandContext& context) {
    const std::string& path = context.shell.filePath;
    switch (kind) {
    case FileDialogKind::OpenObj:
        if (!hasExtension(path, ".obj"))
            return refuse(context, kOpenFailed);
        loadObj(context);
        return 0;
    case FileDialogKind::SaveObj:
        if (!hasExtension(path, ".obj"))
            return refuse(context, kSaveFailed);
        saveObj(context);
        return 0;
    case FileDialogKind::OpenMt:
        if (hasExtension(path, ".omt"))
            loadMorphTarget(context);
        else if (hasExtension(path, ".lmt"))
            loadMorphTargetList(context);
        else
            return refuse(context, kOpenFailed);
        return 0;
    case FileDialogKind::SaveMt:
        if (hasExtension(path, ".omt"))
            saveMorphTarget(context);
        else if (hasExtension(path, ".lmt"))
            saveMorphTargetList(context);
        else
            return refuse(context, kSaveFailed);
        return 0;
    case FileDialogKind::ExportGltf:
        if (!hasGltfExtension(path))
            return refuse(context, kSaveFailed);
        exportGltfFile(context);
        return 0;
    case FileDialogKind::ImportScene:
        if (!hasSceneExtension(path))
            return refuse(context, kOpenFailed);
        runSceneImport(context);
        return 0;
    case FileDialogKind::OpenTransferTarget:
    case FileDialogKind::SaveTransferredList:
        return -1; // the transfer takes both paths at once (transfer_command.h)
    case FileDialogKind::OpenWrapTarget:
    case FileDialogKind::OpenLandmarks:
    case FileDialogKind::SaveFitted:
    case FileDialogKind::SaveLandmarks:
        return -1; // the wrap takes its three paths at once (wrap_command.h)
    }
    return -1;
}

// Several files are refused before the stored path is touched. With one file the path is stored
// first, so it stays there even when the extension turns out to be unsupported.
int dropFiles(const std::vector<std::string>& paths, FileCommandContext& context) {
    if (paths.size() > 1) {
        context.messages.show({MessageOwner::MainWindow,
                               "2つ以上のファイルをまとめて開くことはできません。",
                               "注意",
                               {}});
        return kNoRefresh;
    }
    if (paths.empty())
        return kNoRefresh;
    context.shell.filePath = paths[0];
    if (hasExtension(paths[0], ".obj")) {
        loadObj(context);
        return kRefreshAfterObj;
    }
    if (hasExtension(paths[0], ".omt")) {
        loadMorphTarget(context);
        return kRefreshAfterMt;
    }
    if (hasExtension(paths[0], ".lmt")) {
        loadMorphTargetList(context); // asks first when it would replace a changed list
        return kRefreshAfterMt;
    }
    // The import says whether it went through, and without that nothing is refreshed; the branches
    // above ask for their refresh in any case.
    if (hasSceneExtension(paths[0]))
        return runSceneImport(context) ? kRefreshAfterImport : kNoRefresh;
    logOpenFailure(context, paths[0] + ": " + kUnsupported);
    showError(context, kUnsupported, paths[0]);
    return kNoRefresh;
}

int openStartupFile(const StartupOpen& open, FileCommandContext& context) {
    switch (open.kind) {
    case StartupKind::Obj:
        // A negative slot asks for none in particular, and the current slot stays as it is.
        if (open.slot >= 0)
            context.doc.currentSlot = open.slot;
        context.shell.filePath = open.path;
        loadObj(context);
        return kRefreshAfterObj;
    case StartupKind::MorphTarget:
        context.shell.filePath = open.path;
        loadMorphTarget(context);
        return kRefreshAfterMt;
    case StartupKind::MorphTargetList:
        context.shell.filePath = open.path;
        loadMorphTargetList(context);
        return kRefreshAfterMt;
    case StartupKind::Scene:
        context.shell.filePath = open.path;
        return runSceneImport(context) ? kRefreshAfterImport : kNoRefresh;
    case StartupKind::Unsupported:
        logOpenFailure(context, open.path + ": " + kUnsupported);
        showError(context, kUnsupported, open.path);
        return kNoRefresh;
    }
    // Each case above returns, so this is reached just for a kind outside the listed ones.
    return kNoRefresh;
}

} // namespace kalvex
