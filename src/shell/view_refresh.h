#pragma once
// How the shell makes the view follow a change of the document: the refresh interface that the
// file commands, the list edits and the panel actions call, and what follows an application or a
// creation. The morph code itself only reports what it changed; the window's view implements the
// interface (app/viewer_refresh.h).

#include "morph/application.h"
#include "morph/creation.h"
#include "morph/window_document.h"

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
    // An application moved model 2's vertices without making it afresh: redraw what moved (the
    // bookkeeping of the application says what). Without a cheaper way, the lists are dropped.
    virtual void followMovedVertices() { deleteDisplayLists(); }
    virtual void redraw() = 0;
    // Whether an application keeps model 2's smoothing clusters for the view (it shades with
    // them); the view's start shading does.
    virtual bool keepsClusters() const { return true; }
};

class NullViewRefresh final : public ViewRefresh {
public:
    void followModelCentre() override {}
    void reapplyPivotMode() override {}
    void deleteDisplayLists() override {}
    void redraw() override {}
};

// The options of an application for this view.
inline ApplicationOptions applicationOptionsFor(const ViewRefresh& view, bool rebuild = false) {
    return {.rebuild = rebuild, .clusters = view.keepsClusters()};
}

// After an application: once model 2 was evaluated, the pivot follows the model centre (pivot
// mode 1); a changed model 2 is redrawn, after dropping the current slot's display lists when it
// was made afresh, or following the moved vertices when not.
void followApplication(ViewRefresh& view, const ApplicationOutcome& outcome);

// After "MT作成": the application followed, then model 2 shown (current slot 1, the pivot mode
// applied again, a redraw) with its selection cleared. Nothing when no record was made.
void showCreatedTarget(WindowDocument& doc, ViewRefresh& view, const CreationOutcome& outcome);

} // namespace kalvex
