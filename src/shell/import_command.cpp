#include "shell/import_command.h"

#include "formats/text_scan.h"
#include "model/mesh_preparation.h"
#include "operations/file_operations.h"

namespace kalvex {

bool runSceneImport(FileCommandContext& context, const std::string& path) {
    WindowDocument& doc = context.doc;
    operations::ImportOutput imported;
    try {
        LoadScope scope(context, path);
        // The model and its records are named after the scene's file.
        imported = operations::importScene(
            {.path = path, .objName = std::string(fileNamePart(path)), .namesLibrary = false});
    } catch (const operations::Refusal& refusal) {
        logOpenFailure(context, refusal.what());
        showError(context, "ファイル読み込みに失敗しました。", refusal.what());
        return false;
    }
    ImportedScene& scene = imported.scene;
    // The scene's records replace the list: a changed list is offered for saving first.
    if (!mayReplaceList(context))
        return false;
    doc.clearCurrentSelection();
    doc.currentModel() = std::move(scene.model);
    // The scene file holds its records (nothing to lose); no list file is named.
    doc.listSession.replace(doc, std::move(scene.records), {});
    if (doc.currentSlot == Slot::Model2)
        doc.applicationCache.invalidate();
    else
        doc.listSession.forgetHistory(); // model 1 is replaced
    context.view.followModelCentre();
    doc.mtApplied = false;
    CModel& model = doc.currentModel();
    computeFaceNormals(model);
    buildVertexLinks(model);
    computeSmoothNormals(model, false);
    doc.rebuildApplied = true;
    context.shell.infoText += imported.report;
    reportLoadWarnings(context, imported.warnings);
    context.view.deleteDisplayLists();
    context.view.redraw();
    return true;
}

} // namespace kalvex
