/*
 * Replaces the current model and the morph target list with the contents of one scene file. The
 * scene is read into a local first, so a failed read or a refused replacement returns before the
 * document changes. After that the old list goes to the history or the history is cleared, the new
 * model gets its normals and links, and the view redraws.
 */
#include "app/import_command.h"

#include "exchange/scene_import.h"
#include "formats/text_scan.h"
#include "model/mesh_preparation.h"

namespace kalvex {
namespace {

FileResult readScene(FileCommandContext& context, const std::string& path, ImportedScene& scene) {
    LoadScope scope(context, path);
    SceneImportOptions options;
    options.modelName = std::string(fileNamePart(path));
    options.sourceName = options.modelName;
    options.targetName = options.modelName;
    FileResult result = hasSceneExtension(path)
                            ? importSceneFile(path, options, scene)
                            : FileResult::failure(path + ": not a glTF or FBX file");
    return result;
}

} // namespace

bool runSceneImport(FileCommandContext& context) {
    CViewer& doc = context.doc;
    ImportedScene scene;
    const FileResult result = readScene(context, context.shell.filePath, scene);
    if (!result) {
        logOpenFailure(context, result.error);
        showError(context, "ファイル読み込みに失敗しました。", result.error);
        return false;
    }
    // The scene's records replace the list: a changed list is offered for saving first.
    if (context.shell.listModified && !doc.MTList.empty() && context.mayReplaceChangedList &&
        !context.mayReplaceChangedList())
        return false;
    // Taken before the moves below, which carry off the scene's model and records.
    const std::string report = importReport(scene);
    doc.clearCurrentSelection();
    doc.currentModel() = std::move(scene.model);
    if (doc.currentSlot == 1)
        doc.applicationCache.invalidate();
    // The old list is moved into the history, so this has to come before MTList is assigned. When
    // model 1 itself is replaced, earlier lists have lost their base shape and the undo steps are
    // dropped.
    if (doc.currentSlot == 1)
        context.shell.listHistory.record(std::move(doc.MTList), doc.selectedMT);
    else
        context.shell.listHistory.clear(); // model 1 is replaced
    markListSaved(context.shell);          // the scene file holds the list
    context.shell.listFileName.clear();
    context.view.followModelCentre();
    doc.mtApplied = false;
    CModel& model = doc.currentModel();
    computeFaceNormals(model);
    buildVertexLinks(model);
    computeSmoothNormals(model, false);

    doc.MTList = std::move(scene.records);
    doc.selectedMT = 0;
    doc.rebuildApplied = true;
    context.shell.infoText += report;
    reportLoadWarnings(context, result);
    // Display lists still hold the old geometry, so they go before the redraw.
    context.view.deleteDisplayLists();
    context.view.redraw();
    return true;
}

} // namespace kalvex
