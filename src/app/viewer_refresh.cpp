/*
 * Passes each refresh on to a function of the view library, with the one viewer given at
 * construction.
 */
#include "app/viewer_refresh.h"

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
    // Qualified, because the plain name would find this member, which takes no argument.
    kalvex::deleteDisplayLists(viewer_);
}

void ViewerRefresh::followMovedVertices() {
    followModel2Moved(viewer_);
}

void ViewerRefresh::redraw() {
    requestRedraw(viewer_);
}

bool ViewerRefresh::keepsClusters() const {
    return applicationOptionsFor(viewer_).clusters;
}

} // namespace kalvex
