#pragma once
// The window's view as the shell's refresh interface: the follow-ups carried out on the viewer.

#include "shell/view_refresh.h"
#include "view/viewer.h"

namespace kalvex {

class ViewerRefresh final : public ViewRefresh {
public:
    explicit ViewerRefresh(CViewer& viewer) : viewer_(viewer) {}

    // Only while the pivot follows the model centre: exactly setPivotMode(ModelCentre).
    void followModelCentre() override;
    // setPivotMode(pivotMode).
    void reapplyPivotMode() override;
    // kalvex::deleteDisplayLists: safe without a current context.
    void deleteDisplayLists() override;
    // kalvex::followModel2Moved: model 2's buffers follow at the next paint.
    void followMovedVertices() override;
    // requestRedraw: the viewer's redrawRequest (the shell sets it to QWidget::update).
    void redraw() override;
    // While the view shades with the recomputed smooth normals.
    bool keepsClusters() const override;

private:
    CViewer& viewer_;
};

} // namespace kalvex
