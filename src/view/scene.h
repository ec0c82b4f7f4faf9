#pragma once
// Painting the 3D view: axes, the five lazily built display lists of each slot, selection
// highlights and the frame-time text for the status bar.

#include "morph/application.h"
#include "view/viewer.h"

#include <cstdint>
#include <string>

namespace kalvex {

// [GL] One paint: deletes retired lists, loads the matrices, clears, draws axes and scene,
// glFinish. Returns the frame-time text "%5d[fps] ( %6.3lf[spf] )" of the scene submission, for
// part 0 of the status bar; an empty string when nothing was drawn (no context state yet). Qt
// swaps.
std::string paintView(CViewer& viewer);

// The frame-time text of a scene that took `milliseconds` (0 counts as 1).
std::string formatFrameTime(int64_t milliseconds);

// Drops the current slot's five display lists, and model 2's buffers, so that the next paint
// rebuilds them. Safe without a current context: the ids go to retiredLists and retiredBuffers and
// are deleted by the next paint.
void deleteDisplayLists(CViewer& viewer);

// After an application step that moved model 2's vertices without making it afresh: drawn from
// buffers, only its normals list is dropped (the buffers follow what moved at the next paint);
// drawn from lists, all of model 2's lists. Safe without a current context.
void followModel2Moved(CViewer& viewer);

// [GL] The context is going (QOpenGLContext::aboutToBeDestroyed, context current): deletes every
// list of both slots, the axes list, model 2's buffers and the retired ids, sets them to 0, forgets
// the context's buffer functions and clears glReady.
void releaseGL(CViewer& viewer);

// The switches of the menus "描画(&D)" and "ピック(&P)".
enum class DisplayFlag {
    drawPoints,
    drawLines,
    drawFaces,
    drawNormals,
    drawMT,
    pickPoints,
    pickLines,
    pickFaces,
};

// Inverts one switch and requests a redraw; every flag but drawNormals and drawMT first clears the
// current slot's selection. No display list is deleted.
void toggleDisplayFlag(CViewer& viewer, DisplayFlag flag);
// The value of one switch (for the menu check marks).
bool displayFlag(const CViewer& viewer, DisplayFlag flag);

// Stores the mode, deletes the current slot's lists and requests a redraw. Turning to the
// recomputed smooth shading first brings model 2's clusters in line with what applications in
// the other modes moved.
void setShadingMode(CViewer& viewer, ShadingMode mode);

// How an application keeps model 2's normals for this view: the clusters only while the view
// shades with them.
ApplicationOptions applicationOptionsFor(const CViewer& viewer, bool rebuild = false);

} // namespace kalvex
