/*
 * Checks the view arithmetic on viewers that are never painted: trackball turns, panning, zooming,
 * pivots, the point a selection stands for and fitting a model to the view. A drag test sets a
 * drag mode, feeds mouse positions to dragTo and reads back the rotation, scale or view centre it
 * leaves in the viewer. The pivot tests rest on one shared rule: pivotEye is the image of
 * pivotModel under the rotation matrix, and whoever changes one has to keep the other in step.
 */
#include "view/camera.h"
#include "view_test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace kalvex {
namespace {

using test::addFaces;
using test::addSquare;

// Everything but the viewport size keeps its default. The expected values build on those defaults,
// notably scale 10 and an unturned rotation matrix.
CViewer sizedViewer(int width = 400, int height = 300) {
    CViewer viewer;
    viewer.viewportWidth = width;
    viewer.viewportHeight = height;
    return viewer;
}

// rotation * p, the full rigid motion.
Vector3 rotated(const CViewer& viewer, const Vector3& p) {
    // The matrix is column-major as in OpenGL, so elements 12 to 14 hold the translation.
    const float* m = viewer.rotation;
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

void expectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Trackball, CentreAndRimOfTheView) {
    const auto centre = trackballPoint(200, 150, 400, 300);
    EXPECT_FLOAT_EQ(centre[0], 0.0f);
    EXPECT_FLOAT_EQ(centre[1], 0.0f);
    EXPECT_FLOAT_EQ(centre[2], 1.0f);
    const auto right = trackballPoint(400, 150, 400, 300);
    // At the edge the parts stand as 1 to sqrt(2), that is 0.5 to cos(pi/4), before division by
    // their length sqrt(0.75).
    EXPECT_NEAR(right[0], 1.0f / std::sqrt(3.0f), 1e-6f);
    EXPECT_NEAR(right[1], 0.0f, 1e-6f);
    EXPECT_NEAR(right[2], std::sqrt(2.0f) / std::sqrt(3.0f), 1e-6f);
    // Far outside the window (a captured mouse) stays on the rim: w = cos(pi/2) = 0.
    const auto outside = trackballPoint(5000, 150, 400, 300);
    EXPECT_NEAR(outside[0], 1.0f, 1e-6f);
    EXPECT_NEAR(outside[2], 0.0f, 1e-6f);
}

TEST(RotateDrag, CentreToRightEdgeTurns109DegreesAboutScreenY) {
    CViewer viewer = sizedViewer();
    beginRotate(viewer, {200, 150});
    EXPECT_EQ(viewer.dragMode, DragMode::Rotate);
    int redraws = 0;
    viewer.redrawRequest = [&] {
        ++redraws;
    };
    EXPECT_TRUE(dragTo(viewer, {400, 150}));
    EXPECT_EQ(redraws, 1);
    const float* m = viewer.rotation;
    // The turn is 180 degrees times the chord between the two trackball points, not the 35.26
    // degrees between them: sqrt(2 - 2 * sqrt(2/3)) = 0.6058, and 0.6058 * 180 = 109.05. acos
    // gives only the size of the turn, so the sign of m[8] below settles its direction.
    const float degrees = std::acos(m[0]) * 180.0f / std::numbers::pi_v<float>;
    EXPECT_NEAR(degrees, 109.05f, 0.01f);
    // About +y: the front of the model (+z) turns towards the mouse (+x).
    EXPECT_GT(m[8], 0.0f);
    EXPECT_NEAR(m[5], 1.0f, 1e-6f);
    EXPECT_NEAR(m[1], 0.0f, 1e-6f);
    EXPECT_NEAR(m[9], 0.0f, 1e-6f);
}

TEST(RotateDrag, MoveToThePressPointComposesNothing) {
    CViewer viewer = sizedViewer();
    viewer.rotation[12] = 3.0f; // any earlier state
    const std::vector<float> before(viewer.rotation, viewer.rotation + 16);
    beginRotate(viewer, {123, 45});
    dragTo(viewer, {123, 45});
    // Compared exactly, so even a rounding change in one element fails.
    EXPECT_EQ(std::vector<float>(viewer.rotation, viewer.rotation + 16), before);
}

TEST(RotateDrag, TurnsAboutThePivotAndKeepsTheInvariant) {
    CViewer viewer = sizedViewer();
    addFaces(viewer.doc.model1, {{4, 0, 0}, {6, 0, 0}, {6, 2, 0}, {4, 2, 0}}, {{0, 1, 2, 3}});
    setPivotMode(viewer, PivotMode::ModelCentre);
    // The pivot is the square's centre (5, 1, 0). Being off the origin, it would visibly move if a
    // drag turned the model about the origin instead.
    const Vector3 pivotImage = rotated(viewer, viewer.pivotModel);
    beginRotate(viewer, {200, 150});
    dragTo(viewer, {300, 80});
    dragTo(viewer, {250, 260});
    expectNear(rotated(viewer, viewer.pivotModel), pivotImage);
    expectNear(viewer.pivotEye, pivotImage);
}

TEST(RotateDrag, NoDragOrClosedGateDoesNothing) {
    CViewer viewer = sizedViewer();
    int redraws = 0;
    viewer.redrawRequest = [&] {
        ++redraws;
    };
    EXPECT_FALSE(dragTo(viewer, {10, 10}));
    beginRotate(viewer, {200, 150});
    viewer.allowRotate = false;
    EXPECT_FALSE(dragTo(viewer, {400, 150}));
    EXPECT_EQ(redraws, 0);
    EXPECT_FLOAT_EQ(viewer.rotation[0], 1.0f);
}

TEST(PanDrag, TenPixelsRightAtScaleTenMovesTheCentreByExactlyOne) {
    CViewer viewer = sizedViewer();
    beginPan(viewer, {100, 100});
    EXPECT_EQ(viewer.dragMode, DragMode::Pan);
    dragTo(viewer, {110, 100});
    // 10 pixels / scale 10 = 1 unit. The centre moves against the mouse so that the model moves
    // with it.
    EXPECT_EQ(viewer.viewCentre.x, -1.0f);
    EXPECT_EQ(viewer.viewCentre.y, 0.0f);
    dragTo(viewer, {110, 120}); // down by 20: the model follows the cursor down
    // Window y grows downwards and view y upwards, hence the plus sign: 20 / 10 = 2. Each move is
    // measured from the previous mouse position, not from the press.
    EXPECT_EQ(viewer.viewCentre.y, 2.0f);
    EXPECT_EQ(viewer.lastMouseX, 110);
    EXPECT_EQ(viewer.lastMouseY, 120);
    endDrag(viewer);
    EXPECT_FALSE(dragTo(viewer, {0, 0}));
}

TEST(WheelZoom, FactorsPerDelta) {
    struct Case {
        int delta;
        float exponent;
    };
    // A full notch of 120 gives 10 * 2^0.08 = 10.57. A delta of 2 has to give no zoom at all; a
    // strictly proportional exponent would already give about 10.009.
    for (const Case& c : {Case{120, 0.08f}, Case{2, 0.0f}, Case{-2, 0.0f}, Case{-240, -0.16f}}) {
        CViewer viewer = sizedViewer();
        beginRotate(viewer, {1, 1}); // a drag in progress ends
        wheelZoom(viewer, c.delta, {200, 150});
        EXPECT_FLOAT_EQ(viewer.scale, 10.0f * std::pow(2.0f, c.exponent)) << c.delta;
        EXPECT_EQ(viewer.dragMode, DragMode::None) << c.delta;
    }
    CViewer viewer = sizedViewer();
    wheelZoom(viewer, 2, {7, 8});
    EXPECT_EQ(viewer.scale, 10.0f);
}

TEST(WheelZoom, FiveHundredPixelsUpDoublesTheScale) {
    CViewer viewer = sizedViewer();
    viewer.dragMode = DragMode::Zoom;
    viewer.lastMouseY = 600;
    dragTo(viewer, {0, 100});
    // 500 pixels up add 1 to the exponent of two, so 10 becomes 20.
    EXPECT_FLOAT_EQ(viewer.scale, 20.0f);
}

TEST(ToEye, IsTheImageUnderRotationThroughThePivotPair) {
    CViewer viewer = sizedViewer();
    rotateView(viewer, 30.0f, 1.0f, 2.0f, 0.5f);
    viewer.pivotModel = {1, 2, 3};
    // Set after the turn, because toEye relies on the pair matching the current rotation.
    viewer.pivotEye = rotated(viewer, viewer.pivotModel);
    const Vector3 p{-4, 5, 0.5f};
    const Vector3 eye = toEye(viewer, p);
    expectNear(eye, rotated(viewer, p));
}

TEST(SetPivotMode, ModesAndThePictureStays) {
    CViewer viewer = sizedViewer();
    addFaces(viewer.doc.model1, {{2, 2, 2}, {4, 2, 2}, {4, 6, 2}, {2, 6, 2}}, {{0, 1, 2, 3}});
    setPivotMode(viewer, PivotMode::ModelCentre);
    expectNear(viewer.pivotModel, {3, 4, 2});
    // Turning about the box centre carries the origin away from (0, 0, 0), so the later check that
    // it stays put is not met by a zero translation.
    rotateView(viewer, 40.0f, 0.3f, 1.0f, 0.2f);
    const std::vector<float> rotationBefore(viewer.rotation, viewer.rotation + 16);

    setPivotMode(viewer, PivotMode::Origin);
    expectNear(viewer.pivotModel, {0, 0, 0});
    expectNear(viewer.pivotEye, rotated(viewer, viewer.pivotModel));
    // Only the centre of later turns changed, not the picture.
    EXPECT_EQ(std::vector<float>(viewer.rotation, viewer.rotation + 16), rotationBefore);
    const Vector3 originImage = rotated(viewer, {0, 0, 0});
    rotateView(viewer, 25.0f, 1.0f, 0.0f, 0.0f);
    expectNear(rotated(viewer, {0, 0, 0}), originImage);

    // Mode 2 with nothing selected: the origin.
    setPivotMode(viewer, PivotMode::Selection);
    EXPECT_EQ(viewer.pivotMode, PivotMode::Selection);
    expectNear(viewer.pivotModel, {0, 0, 0});
    expectNear(viewer.pivotEye, rotated(viewer, viewer.pivotModel));
}

TEST(SelectionPoint, ByKindAndForStaleSelections) {
    CViewer viewer = sizedViewer();
    addFaces(viewer.doc.model1, {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}});
    struct Case {
        uint32_t kind, group, face, corner;
        Vector3 expected;
    };
    // A face stands for the mean of its corners, a line for the middle of the edge from its corner
    // to the next, a point for the corner itself; whatever does not resolve gives the origin. The
    // two huge corners guard the step to the next corner: 0x7FFFFFFF + 1 overflows a signed int,
    // and 0xFFFFFFFF + 1 wraps to 0, which looks like a valid corner.
    const Case cases[] = {
        {pickName(PickKind::Face), 0, 0, 0, {2, 1, 0}},
        {pickName(PickKind::Line), 0, 0, 3, {0, 1, 0}}, // edge 3 wraps to 0
        {pickName(PickKind::Line), 0, 0, 1, {4, 1, 0}},
        {pickName(PickKind::Point), 0, 0, 2, {4, 2, 0}},
        {pickName(PickKind::Point), 0, 0, 4, {0, 0, 0}},
        {pickName(PickKind::Point), 1, 0, 0, {0, 0, 0}}, // no corner, no group
        {pickName(PickKind::Face), 0, 5, 0, {0, 0, 0}},
        {0, 0, 0, 0, {0, 0, 0}},
        {pickName(PickKind::Line),
         0,
         0,
         0x7FFFFFFF,
         {0, 0, 0}}, // an edge from a corner far beyond the face
        {pickName(PickKind::Line), 0, 0, 0xFFFFFFFF, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        viewer.doc.selection[0].names = {0, c.kind, c.group, c.face, c.corner, 0, 0, 0, 0, 0};
        const Vector3 p = selectionPoint(viewer);
        EXPECT_EQ(p, c.expected) << c.kind << " " << c.group << " " << c.face << " " << c.corner;
    }
    // The other slot's selection is not used.
    viewer.doc.selection[0].names = {0, pickName(PickKind::Point), 0, 0, 1};
    viewer.doc.currentSlot = Slot::Model2;
    EXPECT_EQ(selectionPoint(viewer), Vector3{});
}

TEST(FitWholeObject, EmptyModelUsesTheMeanSizeAndTheOriginsImage) {
    CViewer viewer = sizedViewer(400, 301);
    viewer.pivotModel = {5, 0, 0};
    viewer.pivotEye = {5, 0, 0};
    // With the pivot at (5, 0, 0) this quarter turn takes the origin to x = 5, five units off in
    // y, so a centre left at zero would fail.
    rotateView(viewer, 90.0f, 0.0f, 0.0f, 1.0f);
    int redraws = 0;
    viewer.redrawRequest = [&] {
        ++redraws;
    };
    fitWholeObject(viewer);
    EXPECT_EQ(viewer.scale, 350.0f); // (400 + 301) / 2 in whole pixels
    const Vector3 originImage = toEye(viewer, {0, 0, 0});
    EXPECT_FLOAT_EQ(viewer.viewCentre.x, originImage.x);
    EXPECT_FLOAT_EQ(viewer.viewCentre.y, originImage.y);
    EXPECT_EQ(viewer.viewCentre.z, 0.0f);
    EXPECT_EQ(viewer.dragMode, DragMode::None);
    EXPECT_GE(redraws, 1);
}

TEST(FitWholeObject, TwoUnitBoxIn400By300) {
    CViewer viewer = sizedViewer();
    addSquare(viewer.doc.model1, 1, 1, 3, 2, 0.5f);
    fitWholeObject(viewer);
    // The mean view size 350 over 1.2 times the longer side 2: 350 / 2.4 = 145.8333.
    EXPECT_NEAR(viewer.scale, 145.8333f, 1e-3f);
    EXPECT_FLOAT_EQ(viewer.viewCentre.x, 2.0f);
    EXPECT_FLOAT_EQ(viewer.viewCentre.y, 1.5f);
}

TEST(FitWholeObject, WithoutAViewSizeKeepsTheScale) {
    CViewer viewer = sizedViewer(0, 0);
    fitWholeObject(viewer);
    // The mean size is 0 here, and a scale of 0 would leave panning, which divides pixels by the
    // scale, without a usable result.
    EXPECT_EQ(viewer.scale, 10.0f);
}

} // namespace
} // namespace kalvex
