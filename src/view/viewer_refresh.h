#pragma once
// How the shell makes the view follow a change of the document: the refresh interface that the
// file commands and the panel actions call, carried out on the viewer, and the view's part after
// an application or a creation. The morph code itself only reports what it changed.

#include "morph/application.h"
#include "morph/creation.h"
#include "view/viewer.h"

namespace kalvex {

// The batch tool has no view; tests pass NullViewRefresh or a recorder.
class ViewRefresh {
public:
    virtual ~ViewRefresh() = default;
    // Pivot mode 1 only: move the rotation centre to the current model's box centre.
    virtual void followModelCentre() = 0;
    // setPivotMode with the current mode.
    virtual void reapplyPivotMode() = 0;
    // Drop the current slot's display lists.
    virtual void deleteDisplayLists() = 0;
    virtual void redraw() = 0;
};

class NullViewRefresh final : public ViewRefresh {
public:
    void followModelCentre() override {}
    void reapplyPivotMode() override {}
    void deleteDisplayLists() override {}
    void redraw() override {}
};

class ViewerRefresh final : public ViewRefresh {
public:
    explicit ViewerRefresh(CViewer& viewer) : viewer_(viewer) {}

    // Only while the pivot follows the model centre: exactly setPivotMode(ModelCentre).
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

// How an application keeps model 2's normals for this view: the clusters only while the view
// shades with them.
ApplicationOptions applicationOptionsFor(const CViewer& viewer, bool rebuild = false);

// After an application: once model 2 was evaluated, the pivot follows the model centre (pivot
// mode 1); a changed model 2 drops the current slot's display lists and is redrawn.
void followApplication(ViewRefresh& view, const ApplicationOutcome& outcome);

// After "MT作成": the application followed, then model 2 shown (current slot 1, the pivot mode
// applied again, a redraw) with its selection cleared. Nothing when no record was made.
void showCreatedTarget(CViewer& viewer, ViewRefresh& view, const CreationOutcome& outcome);

} // namespace kalvex
