#include "view/viewer_refresh.h"

#include "view/camera.h"
#include "view/scene.h"

namespace kalvex {

void ViewerRefresh::followModelCentre() {
    if (viewer_.pivotMode == 1)
        setPivotMode(viewer_, 1);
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
