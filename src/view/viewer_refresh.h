#pragma once
// The refresh interface of the morph code and the file commands, carried out on the viewer.

#include "morph/morph_document.h"
#include "view/viewer.h"

namespace kalvex {

class ViewerRefresh final : public ViewRefresh {
public:
    explicit ViewerRefresh(CViewer& viewer) : viewer_(viewer) {}

    // Pivot mode 1 only: exactly setPivotMode(1).
    void followModelCentre() override;
    // setPivotMode(pivotMode).
    void reapplyPivotMode() override;
    // kalvex::deleteDisplayLists: safe without a current context.
    void deleteDisplayLists() override;
    // requestRedraw: the viewer's redrawRequest (the shell sets it to QWidget::update).
    void redraw() override;

private:
    CViewer& viewer_;
};

} // namespace kalvex
