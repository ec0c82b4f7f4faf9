/*
 * Turns the viewer's camera fields into OpenGL's projection and modelview matrices, and mouse
 * input into changes of those fields. The two halves meet in CViewer: beginRotate or beginPan
 * records the start and the mode, dragTo runs one step and asks for a redraw, and loadViewMatrices
 * builds both matrices anew from scale, viewCentre and rotation. The pivot functions share one
 * rule: rotation carries pivotModel to pivotEye, which toEye relies on and rotateView and
 * setPivotMode keep. wheelZoom and fitWholeObject also go through dragTo, setting the mode
 * themselves and clearing it afterwards.
 */
#include "view/camera.h"

#include "model/mesh_preparation.h"
#include "view/matrix4.h"
#include "view/model_access.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kalvex {

void initGLState(CViewer& viewer) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // Highlights are drawn over the model's own vertices and must pass the depth test.
    glDepthFunc(GL_LEQUAL);
    // Line smoothing delivers its coverage as fragment alpha, so without this blending smooth
    // lines would show hard edges.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    viewer.glReady = true;
}

void resizeView(CViewer& viewer, int width, int height) {
    if (width < 1 || height < 1 || !viewer.glReady)
        return;
    // Stored before loadViewMatrices runs, because the projection is worked out from these two
    // fields.
    viewer.viewportWidth = width;
    viewer.viewportHeight = height;
    glViewport(0, 0, width, height);
    loadViewMatrices(viewer);
}

// scale is pixels per model unit: 800 pixels at scale 2 show 400 units, from -200 to 200. The
// depth range is fixed and does not follow the zoom.
void applyProjection(const CViewer& viewer) {
    const double halfWidth = viewer.viewportWidth / 2.0 / viewer.scale;
    const double halfHeight = viewer.viewportHeight / 2.0 / viewer.scale;
    glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, 10.0, 1000.0);
}

// Eye and target differ in z alone, so the look-at only translates. With the shift, a turned point
// at viewCentre's depth lands at eye z -501; the projection's range of 10 to 1000 then shows
// depths from 499 behind viewCentre to 491 in front of it.
void applyCamera(const CViewer& viewer) {
    const Vector3& c = viewer.viewCentre;
    gluLookAt(c.x, c.y, c.z + 1.0, c.x, c.y, c.z, 0.0, 1.0, 0.0);
    glTranslatef(0.0f, 0.0f, -500.0f);
    // Lights go in before the rotation, so they stay fixed to the viewer while the model turns.
    applyLights(viewer);
    glMultMatrixf(viewer.rotation);
}

void applyLights(const CViewer& viewer) {
    for (size_t i = 0; i < viewer.lights.size(); ++i) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
        const LightRecord& record = viewer.lights[i];
        if (!record.enabled) {
            glDisable(light);
            continue;
        }
        glEnable(light);
        // OpenGL transforms the position and the spot direction by the modelview matrix current at
        // the call, so these values are read in the viewer's axes.
        glLightfv(light, GL_POSITION, record.position);
        glLightfv(light, GL_AMBIENT, record.ambient);
        glLightfv(light, GL_DIFFUSE, record.diffuse);
        glLightfv(light, GL_SPECULAR, record.specular);
        glLightfv(light, GL_SPOT_DIRECTION, record.spotDirection);
        glLightf(light, GL_SPOT_EXPONENT, record.spotExponent);
        glLightf(light, GL_SPOT_CUTOFF, record.spotCutoff);
        glLightf(light, GL_CONSTANT_ATTENUATION, record.constantAttenuation);
        glLightf(light, GL_LINEAR_ATTENUATION, record.linearAttenuation);
        glLightf(light, GL_QUADRATIC_ATTENUATION, record.quadraticAttenuation);
    }
}

// Both matrices start from the identity because applyProjection and applyCamera multiply onto what
// is there. The modelview matrix is left as the current one.
void loadViewMatrices(const CViewer& viewer) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    applyProjection(viewer);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    applyCamera(viewer);
}

std::array<float, 3> trackballPoint(float x, float y, float width, float height) {
    // A view without a size has no ball; its centre keeps a drag from composing NaNs.
    if (!(width > 0.0f) || !(height > 0.0f))
        return {0.0f, 0.0f, 1.0f};
    // Inside the view u and v run from -0.5 to 0.5, with v upwards. The middle of the right edge
    // gives u = 0.5, w = cos(45 degrees) = 0.707 and, normalised, about (0.577, 0, 0.816).
    const float u = (2.0f * x - width) / width * 0.5f;
    const float v = (height - 2.0f * y) / height * 0.5f;
    float r = std::sqrt(u * u + v * v);
    // A drag can leave the view, so r is held at 1, where w falls to about 0; beyond that the
    // cosine would turn negative. The negated test also catches a NaN.
    if (!(r < 1.0f))
        r = 1.0f;
    const float w = std::cos(r * std::numbers::pi_v<float> / 2.0f);
    const float length = std::sqrt(u * u + v * v + w * w);
    return {u / length, v / length, w / length};
}

void beginRotate(CViewer& viewer, ViewPoint point) {
    viewer.dragMode = DragMode::Rotate;
    const std::array<float, 3> t =
        trackballPoint(point.x, point.y, static_cast<float>(viewer.viewportWidth),
                       static_cast<float>(viewer.viewportHeight));
    std::copy(t.begin(), t.end(), viewer.trackballVector);
}

void beginPan(CViewer& viewer, ViewPoint point) {
    viewer.lastMouseX = point.x;
    viewer.lastMouseY = point.y;
    viewer.dragMode = DragMode::Pan;
}

void endDrag(CViewer& viewer) {
    viewer.dragMode = DragMode::None;
}

namespace {

// The axis is the cross product of the old and the new trackball vector, so the model follows the
// pointer. A single step from the view's centre to the middle of its right edge has a chord of
// 0.606 and turns about 109 degrees around the upward axis.
bool rotateStep(CViewer& viewer, ViewPoint point) {
    const std::array<float, 3> n =
        trackballPoint(point.x, point.y, static_cast<float>(viewer.viewportWidth),
                       static_cast<float>(viewer.viewportHeight));
    const float* o = viewer.trackballVector;
    const float axisX = o[1] * n[2] - o[2] * n[1];
    const float axisY = o[2] * n[0] - o[0] * n[2];
    const float axisZ = o[0] * n[1] - o[1] * n[0];
    const float dx = n[0] - o[0];
    const float dy = n[1] - o[1];
    const float dz = n[2] - o[2];
    // The chord between the two unit vectors, not the arc.
    const float angle = 180.0f * std::sqrt(dx * dx + dy * dy + dz * dz);
    // The new vector becomes the start of the next step, so each mouse move adds only its own
    // turn.
    std::copy(n.begin(), n.end(), viewer.trackballVector);
    rotateView(viewer, angle, axisX, axisY, axisZ);
    return true;
}

// Dividing by scale makes the picture move pixel for pixel with the mouse. The signs differ
// because client y runs downwards: the centre moves against the drag, so the picture moves with
// it.
bool panStep(CViewer& viewer, ViewPoint point) {
    const int dx = point.x - viewer.lastMouseX;
    const int dy = point.y - viewer.lastMouseY;
    viewer.viewCentre.x -= static_cast<float>(dx) / viewer.scale;
    viewer.viewCentre.y += static_cast<float>(dy) / viewer.scale;
    viewer.lastMouseX = point.x;
    viewer.lastMouseY = point.y;
    return true;
}

bool zoomStep(CViewer& viewer, ViewPoint point) {
    // Moving up enlarges: 500 pixels up give an exponent of 1 and double the scale, 500 down halve
    // it. As a power it keeps scale positive, and steps up and down by the same distance cancel
    // out.
    const float exponent = static_cast<float>((viewer.lastMouseY - point.y) * 0.002);
    viewer.scale *= std::pow(2.0f, exponent);
    viewer.lastMouseX = point.x;
    viewer.lastMouseY = point.y;
    return true;
}

ViewPoint lastMouse(const CViewer& viewer) {
    return {viewer.lastMouseX, viewer.lastMouseY};
}

} // namespace

// The mode picks the step and its allow flag can veto it; a vetoed step leaves the camera and the
// last mouse position unchanged and asks for no redraw.
bool dragTo(CViewer& viewer, ViewPoint point) {
    bool moved = false;
    if (viewer.dragMode == DragMode::Rotate && viewer.allowRotate)
        moved = rotateStep(viewer, point);
    else if (viewer.dragMode == DragMode::Pan && viewer.allowPan)
        moved = panStep(viewer, point);
    else if (viewer.dragMode == DragMode::Zoom && viewer.allowZoom)
        moved = zoomStep(viewer, point);
    if (moved)
        requestRedraw(viewer);
    return moved;
}

void rotateView(CViewer& viewer, float angleDegrees, float axisX, float axisY, float axisZ) {
    // As glRotatef: the axis is normalised, and one too short to normalise composes nothing.
    const float length = std::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
    if (!(length > 1.0e-4f))
        return;
    const float x = axisX / length;
    const float y = axisY / length;
    const float z = axisZ / length;
    const float radians = angleDegrees * std::numbers::pi_v<float> / 180.0f;
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    const float oneC = 1.0f - c;
    const Vector3& p = viewer.pivotEye;
    // R about the pivot: linear part R, translation p - R p.
    float turn[16] = {oneC * x * x + c,
                      oneC * x * y + z * s,
                      oneC * z * x - y * s,
                      0.0f,
                      oneC * x * y - z * s,
                      oneC * y * y + c,
                      oneC * y * z + x * s,
                      0.0f,
                      oneC * z * x + y * s,
                      oneC * y * z - x * s,
                      oneC * z * z + c,
                      0.0f,
                      0.0f,
                      0.0f,
                      0.0f,
                      1.0f};
    // With this translation the pivot maps to R p + p - R p = p, so pivotEye stays put and remains
    // the image of pivotModel.
    turn[12] = p.x - (turn[0] * p.x + turn[4] * p.y + turn[8] * p.z);
    turn[13] = p.y - (turn[1] * p.x + turn[5] * p.y + turn[9] * p.z);
    turn[14] = p.z - (turn[2] * p.x + turn[6] * p.y + turn[10] * p.z);
    // The turn multiplies from the left, so it acts in the viewer's axes after all earlier turns.
    // The product is a separate array, which allows writing it back over its own operand.
    const std::array<float, 16> result = matrixProduct(turn, viewer.rotation);
    std::copy(result.begin(), result.end(), viewer.rotation);
}

// Runs one zoom step with a made-up mouse move of q pixels upwards. A delta of 120 gives q = 40
// and a factor of 2^0.08, about 1.057; -120 gives about 0.946.
void wheelZoom(CViewer& viewer, int delta, ViewPoint point) {
    const int q = delta / 3;
    viewer.lastMouseX = point.x;
    viewer.lastMouseY = point.y;
    viewer.dragMode = DragMode::Zoom;
    dragTo(viewer, ViewPoint{static_cast<int16_t>(point.x - q), static_cast<int16_t>(point.y - q)});
    viewer.dragMode = DragMode::None;
}

// Only the linear part of rotation is read; the translation comes from the pivot pair. The result
// equals the full matrix product as long as rotation carries pivotModel to pivotEye.
Vector3 toEye(const CViewer& viewer, const Vector3& p) {
    const float* m = viewer.rotation;
    const float dx = p.x - viewer.pivotModel.x;
    const float dy = p.y - viewer.pivotModel.y;
    const float dz = p.z - viewer.pivotModel.z;
    Vector3 result;
    result.x = m[0] * dx + m[4] * dy + m[8] * dz + viewer.pivotEye.x;
    result.y = m[1] * dx + m[5] * dy + m[9] * dz + viewer.pivotEye.y;
    result.z = m[2] * dx + m[6] * dy + m[10] * dz + viewer.pivotEye.z;
    return result;
}

Vector3 selectionPoint(const CViewer& viewer) {
    const CModel& model = viewer.currentModel();
    const SelectionRecord& record = currentSelection(viewer);
    const Face* face = selectedFace(model, record);
    if (face == nullptr)
        return {};
    const int32_t corners = cornersOf(*face);
    // The corner number is unsigned in the record; capping it keeps the cast from going negative,
    // and cornerPosition then refuses a number beyond the face.
    const int32_t j = static_cast<int32_t>(std::min<uint32_t>(record.names[4], INT32_MAX));
    switch (record.kind()) {
    case PickKind::Face: {
        Vector3 sum;
        for (int32_t k = 0; k < corners; ++k) {
            const Vector3* p = cornerPosition(model, *face, k);
            // One missing corner gives up the whole mean, since a mean of the remaining corners
            // would be a point off the face's centre.
            if (p == nullptr)
                return {};
            sum.x += p->x;
            sum.y += p->y;
            sum.z += p->z;
        }
        if (corners == 0)
            return {};
        const float n = static_cast<float>(corners);
        return Vector3{sum.x / n, sum.y / n, sum.z / n};
    }
    case PickKind::Line: {
        // Corner j first: once it exists, j + 1 cannot overflow.
        const Vector3* a = cornerPosition(model, *face, j);
        if (a == nullptr)
            return {};
        // The remainder closes the polygon: edge 3 of a quad joins corners 3 and 0. Corner j's
        // existence also proves that corners is not 0 here.
        const Vector3* b = cornerPosition(model, *face, (j + 1) % corners);
        if (b == nullptr)
            return {};
        return Vector3{(a->x + b->x) * 0.5f, (a->y + b->y) * 0.5f, (a->z + b->z) * 0.5f};
    }
    case PickKind::Point: {
        const Vector3* a = cornerPosition(model, *face, j);
        if (a == nullptr)
            return {};
        return *a;
    }
    default:
        return {};
    }
}

void setPivotMode(CViewer& viewer, PivotMode mode) {
    Vector3 p;
    if (mode == PivotMode::ModelCentre)
        p = boundsCentre(viewer.currentModel());
    else if (mode == PivotMode::Selection)
        p = selectionPoint(viewer);
    // Through the old pair, so the picture stays where it is.
    viewer.pivotEye = toEye(viewer, p);
    // Must come after pivotEye is set: with p already in place, toEye would take p - p and just
    // return the old pivotEye.
    viewer.pivotModel = p;
    viewer.pivotMode = mode;
}

void fitWholeObject(CViewer& viewer) {
    Vector3 min;
    Vector3 max;
    getBounds(viewer.currentModel(), min, max);
    const Vector3 centre{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
    const Vector3 eye = toEye(viewer, centre);
    viewer.viewCentre.x = eye.x;
    viewer.viewCentre.y = eye.y;
    // A drag to the last mouse position moves nothing; it serves to request the redraw, if
    // allowPan lets it. The zoom drag at the end does the same with a factor of 2^0 = 1.
    viewer.dragMode = DragMode::Pan;
    dragTo(viewer, lastMouse(viewer));
    viewer.dragMode = DragMode::None;

    // The longest side is taken along the model's own axes, so the fit does not depend on the
    // current rotation.
    const float side =
        std::max({std::fabs(max.x - min.x), std::fabs(max.y - min.y), std::fabs(max.z - min.z)});
    // A view of 800 x 600 has a mean of 700; a longest side of 10 gives scale 700 / 12 = 58.3, so
    // that side covers about 583 pixels.
    const int32_t mean = (viewer.viewportWidth + viewer.viewportHeight) / 2;
    // Without a size yet there is nothing to fit to, and a zero scale would break the projection.
    if (mean > 0)
        viewer.scale =
            side != 0.0f ? static_cast<float>(mean / (side * 1.2)) : static_cast<float>(mean);
    viewer.dragMode = DragMode::Zoom;
    dragTo(viewer, lastMouse(viewer));
    viewer.dragMode = DragMode::None;
}

} // namespace kalvex
