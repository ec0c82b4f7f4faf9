/*
 * Carries the view's reaction to a document change through to the viewer: the free functions
 * decide what an outcome calls for and act through ViewRefresh, and ViewerRefresh passes those
 * calls on to the camera, the display lists and the redraw request.
 */
#include "view/viewer_refresh.h"

#include "view/camera.h"
#include "view/scene.h"

namespace kalvex {

void ViewerRefresh::followModelCentre() {
    if (viewer_.pivotMode == PivotMode::ModelCentre)
        setPivotMode(viewer_, PivotMode::ModelCentre);
}

void ViewerRefresh::reapplyPivotMode() {
    setPivotMode(viewer_, viewer_.pivotMode);
}

void ViewerRefresh::deleteDisplayLists() {
    kalvex::deleteDisplayLists(viewer_);
}

void ViewerRefresh::redraw() {
    requestRedraw(viewer_);
}

} // namespace kalvex

namespace kalvex {

ApplicationOptions applicationOptionsFor(const CViewer& viewer, bool rebuild) {
    return {.rebuild = rebuild, .clusters = viewer.shadingMode == ShadingMode::SmoothRecomputed};
}

void followApplication(ViewRefresh& view, const ApplicationOutcome& outcome) {
    if (!outcome.evaluated)
        return;
    view.followModelCentre();
    if (!outcome.changed)
        return;
    view.deleteDisplayLists();
    view.redraw();
}

void showCreatedTarget(CViewer& viewer, ViewRefresh& view, const CreationOutcome& outcome) {
    if (!outcome)
        return;
    followApplication(view, outcome.application);
    viewer.currentSlot = 1;
    // The slot has to be switched before this, since the model-centre pivot is taken from the
    // current model.
    view.reapplyPivotMode();
    view.redraw();
    viewer.selection[1].clear();
}

} // namespace kalvex
