#pragma once
// Projection, camera, lights and the mouse-driven camera operations of the 3D view.
//
// Context rule: functions marked [GL] need the shell's OpenGL context current (Qt makes it current
// in initializeGL, resizeGL and paintGL; call makeCurrent() elsewhere). All other functions only
// change CViewer and may be called from any event handler; the next paint loads the matrices
// they leave, so the picture is the same as if they had been sent to OpenGL at once.

#include "view/viewer.h"

#include <array>
#include <cstdint>

namespace kalvex {

// A mouse position in client pixels (y downwards), as two signed 16-bit values.
struct ViewPoint {
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const ViewPoint&) const = default;
};

// Truncates to 16 bits as a packed mouse message would.
inline ViewPoint makeViewPoint(int x, int y) {
    return ViewPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

// [GL] The fixed state of a fresh context: black clear colour, clear depth 1, depth test with
// GL_LEQUAL, alpha blending, smooth lines (nicest), smooth shading. Sets glReady. Call once per
// context, from initializeGL.
void initGLState(CViewer& viewer);

// [GL] A new client size: a zero dimension changes nothing; otherwise stores it, sets the viewport
// and loads projection and camera. Does nothing before initGLState.
void resizeView(CViewer& viewer, int width, int height);

// [GL] Multiplies the orthographic projection onto the current matrix.
void applyProjection(const CViewer& viewer);
// [GL] Multiplies the camera (look-at, the -500 shift, lights, rotation) onto the current matrix.
void applyCamera(const CViewer& viewer);
// [GL] Sends the four light records to lights 0..3.
void applyLights(const CViewer& viewer);
// [GL] Loads projection and modelview from the viewer's camera fields (what every camera
// operation would have left in OpenGL). paintView and pick call it first.
void loadViewMatrices(const CViewer& viewer);

// The unit trackball vector of a client point in a width x height view.
std::array<float, 3> trackballPoint(float x, float y, float width, float height);

// Left button down: a rotate drag and the trackball vector of the point.
void beginRotate(CViewer& viewer, ViewPoint point);
// Middle button down: lastMouse = point, a pan drag.
void beginPan(CViewer& viewer, ViewPoint point);
// Left or middle button up: no drag. (Releasing the mouse grab is the shell's.)
void endDrag(CViewer& viewer);
// Mouse move: one rotate, pan or zoom step of the drag in progress. Returns true (and calls
// requestRedraw) when the view must repaint; false with no drag or a closed gate.
bool dragTo(CViewer& viewer, ViewPoint point);
// rotation <- T(pivotEye) R(angle, axis) T(-pivotEye) rotation; a zero axis composes nothing.
// Angle in degrees, the axis need not be unit.
void rotateView(CViewer& viewer, float angleDegrees, float axisX, float axisY, float axisZ);
// Wheel: scale *= 2^(0.002 * trunc(delta / 3)); ends any drag. Requests a redraw
// when the zoom step ran.
void wheelZoom(CViewer& viewer, int delta, ViewPoint point);

// The image of a model point under rotation, through the pivot pair.
Vector3 toEye(const CViewer& viewer, const Vector3& p);
// The model point of the current slot's selection (face mean, edge midpoint, corner); the origin
// for no selection or one that names nothing in the current model.
Vector3 selectionPoint(const CViewer& viewer);
// Sets the rotation centre (the origin, the current model's box centre or the selection point),
// keeping the picture in place. Does not redraw.
void setPivotMode(CViewer& viewer, PivotMode mode);
// Centres and scales the current model's box in the view; the rotation stays. Requests a redraw.
void fitWholeObject(CViewer& viewer);

} // namespace kalvex
