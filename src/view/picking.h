#pragma once
// Picking a point, edge or face of the current model with the OpenGL selection mode, and the
// selection queries of the view, the panel and the information pane.

#include "view/camera.h"
#include "view/viewer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kalvex {

// [GL] Picks in the 10x10-pixel region around client point (x, y): the number of hit records, 0
// for none, -1 when even the largest selection buffer overflowed (the buffer starts at 512 words
// and grows while it overflows). On a positive count the chosen hit becomes the current slot's
// selection.
int pick(CViewer& viewer, int x, int y);
// [GL] The same pick with a first buffer of `firstWords` words instead of one sized to what the
// candidates could fill (0: sized); lets tests reach the growth on overflow.
int pickStartingWith(CViewer& viewer, int x, int y, size_t firstWords);

// The names of the hit that wins among `count` records of a selection buffer: the smallest
// farthest depth (as a float key), then the smallest kind; the first record among equals.
// Records with more than 10 names are skipped, a record running past the buffer ends the walk.
SelectionRecord chooseHit(std::span<const uint32_t> buffer, int count);

// [GL] Right button up: pick; when something was hit, pivot mode 2 follows the new selection and a
// redraw is requested. Returns whether something was hit.
bool pickAt(CViewer& viewer, ViewPoint point);

// 1 face, 2 edge, 3 point, 0 nothing, for the current slot.
int selectionKind(const CViewer& viewer);
// The positions index of a selected point; -1 for any other kind or a stale selection.
int32_t selectedPositionIndex(const CViewer& viewer);
// Selects the first corner (group order) that uses position `number`, wrapping below 0 to the last
// position and beyond the last to 0. Returns the selected number and requests a redraw, or -1
// with the selection unchanged when no face uses it.
int32_t selectPositionByNumber(CViewer& viewer, int32_t number);

// One "*sel ..." line for the current slot's selection; empty when nothing (valid) is selected.
std::string selectionReport(const CViewer& viewer);

} // namespace kalvex
