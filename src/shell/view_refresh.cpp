/*
 * Turns the outcome of an application or a creation into calls on the view, moving the pivot
 * before the redraw.
 */
#include "shell/view_refresh.h"

namespace kalvex {

void followApplication(ViewRefresh& view, const ApplicationOutcome& outcome) {
    if (!outcome.evaluated)
        return;
    // This comes before the changed test, so an evaluation that altered nothing still moves the
    // pivot.
    view.followModelCentre();
    if (!outcome.changed)
        return;
    if (outcome.rebuilt)
        view.deleteDisplayLists();
    else
        view.followMovedVertices();
    view.redraw();
}

void showCreatedTarget(WindowDocument& doc, ViewRefresh& view, const CreationOutcome& outcome) {
    if (!outcome)
        return;
    followApplication(view, outcome.application);
    doc.currentSlot = Slot::Model2;
    view.reapplyPivotMode();
    view.redraw();
    doc.selection[1].clear();
}

} // namespace kalvex
