/*
 * Paints small models through the OpenGL context of ViewFixture and checks single pixels of the
 * image. A paint builds the display lists whose entry in displayLists is 0, one per kind and slot,
 * and later paints reuse them. Dropping lists only sets entries to 0 and queues the old names in
 * retiredLists, which the next paint empties. A test that edits a model after a paint therefore
 * calls deleteDisplayLists before it paints again.
 */
#include "view/scene.h"
#include "view_test_support.h"

#include <GL/gl.h>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace kalvex {
namespace {

using test::addFaces;
using test::addSquare;
using test::pixelX;
using test::pixelY;
using test::ViewFixture;

using SceneTest = ViewFixture;

int brightness(const std::array<uint8_t, 3>& c) {
    return c[0] + c[1] + c[2];
}

// The brightest pixel of a small vertical window, to read a thin smoothed line.
std::array<uint8_t, 3> brightestNear(const RgbImage& image, int x, int y, int reach = 2) {
    // Only a strictly brighter pixel replaces the choice, so the centre wins ties. The default
    // reach reads five rows, y - 2 to y + 2, and all must lie inside the image.
    std::array<uint8_t, 3> best = image.at(x, y);
    for (int dy = -reach; dy <= reach; ++dy)
        if (brightness(image.at(x, y + dy)) > brightness(best))
            best = image.at(x, y + dy);
    return best;
}

TEST(FrameTime, TextOfTheSceneTime) {
    // 0 ms counts as 1 ms, which avoids a division by zero and gives 1000 fps. 1000 / 16 = 62.5 is
    // shown as 63, and 1000 / 2500 = 0.4 as 0.
    EXPECT_EQ(formatFrameTime(0), " 1000[fps] (  0.001[spf] )");
    EXPECT_EQ(formatFrameTime(16), "   63[fps] (  0.016[spf] )");
    EXPECT_EQ(formatFrameTime(2500), "    0[fps] (  2.500[spf] )");
}

TEST_F(SceneTest, EmptyModelShowsTheThreeAxesOnBlack) {
    RgbImage image = paint();
    EXPECT_NE(lastFrameText.find("[fps] ("), std::string::npos);
    expectPixel(image, pixelX(5), pixelY(0), {255, 0, 0}, 40, "axes-x");
    expectPixel(image, pixelX(0), pixelY(5), {0, 255, 0}, 40, "axes-y");
    expectPixel(image, pixelX(-5), pixelY(5), {0, 0, 0}, 0, "axes-background");
    expectPixel(image, 5, 5, {0, 0, 0}, 0, "axes-corner");
    // A quarter turn about y brings the z axis to the right, where x was.
    rotateView(viewer, 90.0f, 0.0f, 1.0f, 0.0f);
    image = paint();
    expectPixel(image, pixelX(5), pixelY(0), {0, 0, 255}, 40, "axes-z");
    expectPixel(image, pixelX(0), pixelY(5), {0, 255, 0}, 40, "axes-y-turned");
}

TEST_F(SceneTest, NothingIsDrawnBeforeTheContextStateExists) {
    CViewer fresh;
    EXPECT_EQ(paintView(fresh), "");
    EXPECT_EQ(fresh.axesList, 0u);
}

TEST_F(SceneTest, SelectedFaceIsYellowOverTheLitFace) {
    addSquare(viewer.doc.model1, -8, -8, 8, 8, 0);
    const int x = pixelX(3);
    const int y = pixelY(-2);
    RgbImage image = paint();
    const auto lit = image.at(x, y);
    EXPECT_GT(brightness(lit), 100);
    EXPECT_LT(std::abs(lit[0] - lit[2]), 10) << "the default material is grey";

    viewer.doc.selection[0].names = {0, pickName(PickKind::Face), 0, 0, 0};
    image = paint();
    expectPixel(image, x, y, {255, 255, 0}, 2, "face-highlight");
    // A stale selection draws no highlight.
    viewer.doc.selection[0].names = {0, pickName(PickKind::Face), 0, 7, 0};
    image = paint();
    expectPixel(image, x, y, {lit[0], lit[1], lit[2]}, 2, "face-stale-highlight");
}

// A dart (its corner 1 pointing inwards) is drawn and highlighted as itself: the notch below its
// inner corner stays background, where the fan from corner 0 would fill it.
TEST_F(SceneTest, AConcaveFaceLeavesItsNotchEmpty) {
    test::addFaces(viewer.doc.model1, {{-8, -8, 0}, {0, -3, 0}, {8, -8, 0}, {0, 8, 0}},
                   {{0, 1, 2, 3}});
    const int x = pixelX(0);
    RgbImage image = paint();
    EXPECT_GT(brightness(image.at(x, pixelY(2))), 100);
    // On x = 0 the dart starts at y = -3, so y = -6 is in the notch. A fan triangle of corners 0,
    // 2 and 3 would cover x = 0 from y = -8 to 8 and colour it.
    expectPixel(image, x, pixelY(-6), {0, 0, 0}, 0, "dart-notch");
    viewer.doc.selection[0].names = {0, pickName(PickKind::Face), 0, 0, 0};
    image = paint();
    expectPixel(image, x, pixelY(2), {255, 255, 0}, 2, "dart-highlight");
    expectPixel(image, x, pixelY(-6), {0, 0, 0}, 0, "dart-highlight-notch");
}

TEST_F(SceneTest, SelectedEdgeAndPointHighlights) {
    // At 10 pixels per unit 8.05 is 80.5 pixels, which puts the edge in the middle of a pixel row,
    // where smoothing does not split it over two.
    addSquare(viewer.doc.model1, -8, -8.05f, 8, 8.05f, 0);
    viewer.drawFaces = false;
    viewer.doc.selection[0].names = {0, pickName(PickKind::Line), 0, 0, 0}; // bottom edge
    RgbImage image = paint();
    expectPixel(image, pixelX(0), pixelY(-8.05f), {0, 255, 255}, 40, "edge-highlight");
    viewer.doc.selection[0].names = {0, pickName(PickKind::Point), 0, 0, 2}; // top right corner
    image = paint();
    expectPixel(image, pixelX(8) + 3, pixelY(8.05f) - 3, {255, 0, 255}, 2, "point-highlight");
}

// A half cylinder around the y axis, facing the viewer, in `segments` quads.
void halfCylinder(CModel& model, int segments) {
    std::vector<Vector3> positions;
    std::vector<test::FaceSpec> faces;
    for (int i = 0; i <= segments; ++i) {
        // The angle runs from 0 to pi, so x goes from -10 to 10 and z rises to 10 in the middle.
        // Each step adds a bottom position 2 * i and a top one 2 * i + 1. Quad 3, for example, is
        // 6, 8, 9, 7, counter-clockwise as the viewer sees it.
        const float a = std::numbers::pi_v<float> * i / segments;
        positions.push_back({-10.0f * std::cos(a), -10.0f, 10.0f * std::sin(a)});
        positions.push_back({-10.0f * std::cos(a), 10.0f, 10.0f * std::sin(a)});
    }
    for (int i = 0; i < segments; ++i)
        faces.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    addFaces(model, positions, faces);
}

TEST_F(SceneTest, FlatAndSmoothShadingDifferOnACurvedMesh) {
    halfCylinder(viewer.doc.model1, 8);
    viewer.drawLines = false;
    viewer.drawPoints = false;
    // Two pixels inside the face left of the middle (x from about -3.8 to 0).
    const int y = pixelY(2);
    // With 8 segments quad 3 spans 67.5 to 90 degrees, so x from -3.83 to 0, and both samples stay
    // on it. Edges and points are off, as they could cover the shading.
    const int a = pixelX(-3.4f);
    const int b = pixelX(-0.4f);

    setShadingMode(viewer, ShadingMode::Flat);
    const RgbImage flat = paint();
    setShadingMode(viewer, ShadingMode::SmoothRecomputed);
    const RgbImage smooth = paint();

    const int flatSpread = std::abs(brightness(flat.at(a, y)) - brightness(flat.at(b, y)));
    const int smoothSpread = std::abs(brightness(smooth.at(a, y)) - brightness(smooth.at(b, y)));
    EXPECT_LE(flatSpread, 3) << "one normal per face";
    EXPECT_GE(smoothSpread, 15) << "normals vary across the face";
    if (flatSpread > 3 || smoothSpread < 15) {
        keepImage(flat, "shading-flat");
        keepImage(smooth, "shading-smooth");
    }
}

TEST_F(SceneTest, ExistingNormalsModeWithoutFileNormalsLightsByFaceNormals) {
    halfCylinder(viewer.doc.model1, 8);
    viewer.drawLines = false;
    viewer.drawPoints = false;
    setShadingMode(viewer, ShadingMode::Flat);
    const RgbImage flat = paint();
    // The mesh carries no normals of its own, so this mode has to fall back to face normals and
    // match flat shading pixel for pixel.
    setShadingMode(viewer, ShadingMode::SmoothFromFile);
    const RgbImage existing = paint();
    EXPECT_EQ(flat.pixels, existing.pixels);
    if (flat.pixels != existing.pixels)
        keepImage(existing, "shading-existing");
}

TEST_F(SceneTest, SwitchingThePivotModeDoesNotMoveThePicture) {
    halfCylinder(viewer.doc.model1, 8);
    viewer.doc.model1.positions[3].x += 3.0f; // off-centre box
    // The mesh reaches from z = 0 to z = 10, so its middle is not the origin and the pivots
    // differ. In a rotated view a change of pivot has to be made up by a shift, or the picture
    // would jump.
    setPivotMode(viewer, PivotMode::ModelCentre);
    rotateView(viewer, 35.0f, 0.4f, 1.0f, 0.1f);
    // Selected before the first paint, so that its highlight is in every image compared. It also
    // gives PivotMode::Selection its point: corner 1 of face 2, which is position 6.
    viewer.doc.selection[0].names = {0, pickName(PickKind::Point), 0, 2, 1};
    const RgbImage before = paint();
    for (PivotMode mode : {PivotMode::Origin, PivotMode::Selection, PivotMode::ModelCentre}) {
        setPivotMode(viewer, mode);
        const RgbImage after = paint();
        EXPECT_EQ(before.pixels, after.pixels) << static_cast<int>(mode);
        if (before.pixels != after.pixels)
            keepImage(after, "pivot-mode-" + std::to_string(static_cast<int>(mode)));
    }
}

TEST_F(SceneTest, ShadingChangeRebuildsOnlyTheCurrentSlot) {
    halfCylinder(viewer.doc.model1, 8);
    halfCylinder(viewer.doc.model2, 8);
    paint();
    viewer.doc.currentSlot = Slot::Model2;
    paint();
    const uint32_t slot0Faces = viewer.displayLists[kListFaces][0];
    const uint32_t slot1Faces = viewer.displayLists[kListFaces][1];
    ASSERT_NE(slot0Faces, 0u);
    ASSERT_NE(slot1Faces, 0u);
    // Drops the current slot's list by setting its entry to 0, which makes the next paint build it
    // again, while slot 0 keeps its list name.
    setShadingMode(viewer, ShadingMode::Flat);
    EXPECT_EQ(viewer.displayLists[kListFaces][1], 0u);
    EXPECT_EQ(viewer.displayLists[kListFaces][0], slot0Faces);
    paint();
    EXPECT_NE(viewer.displayLists[kListFaces][1], 0u);
    // The check goes by number, so it also requires the rebuilt list to have another name than the
    // retired one; a reused number would still be a list.
    EXPECT_EQ(glIsList(slot1Faces), GL_FALSE) << "the retired list was deleted by the paint";
    EXPECT_EQ(glIsList(slot0Faces), GL_TRUE);
}

TEST_F(SceneTest, DeletingListsNeedsNoContextAndTheNextPaintRebuilds) {
    addSquare(viewer.doc.model1, -5, -5, 5, 5, 0);
    paint();
    const uint32_t points = viewer.displayLists[kListPoints][0];
    ASSERT_NE(points, 0u);
    // Deleting an OpenGL list needs a current context, which a caller changing the model may not
    // have. So this call only clears the entries and queues the names.
    deleteDisplayLists(viewer);
    for (const auto& perSlot : viewer.displayLists)
        EXPECT_EQ(perSlot[0], 0u);
    EXPECT_FALSE(viewer.retiredLists.empty());
    EXPECT_EQ(glIsList(points), GL_TRUE) << "nothing is deleted outside a paint";
    paint();
    EXPECT_TRUE(viewer.retiredLists.empty());
    EXPECT_NE(viewer.displayLists[kListPoints][0], 0u);
}

TEST_F(SceneTest, PointsAreBrighterWhereMarked) {
    addSquare(viewer.doc.model1, -5, -5, 5, 5, 0);
    viewer.doc.model1.vertexLinks[0].marked = true;
    viewer.drawFaces = false;
    viewer.drawLines = false;
    const RgbImage image = paint();
    // Entry 0 of vertexLinks belongs to corner 0 at (-5, -5). Marking raises red and blue from 0.6
    // to 0.9 of 255, while green stays at 0.4.
    expectPixel(image, pixelX(-5), pixelY(-5), {230, 102, 230}, 3, "point-marked");
    expectPixel(image, pixelX(5), pixelY(5), {153, 102, 153}, 3, "point-unmarked");
}

TEST_F(SceneTest, MorphTargetLinesRunFromGreenToRedByLength) {
    MorphTarget target;
    // Lines placed on pixel rows, so that smoothing does not halve them.
    target.vertices = {{-15, -5.05f, 0}, {-15, 4.95f, 0}, {-15, -9.95f, 0}};
    // With r = length / maxDelta, red is 128 + 127 * r, green 255 - 127 * r and blue 128. Lengths
    // 10, 5 and 1 give r = 1, 0.5 and 0.1, so (255, 128, 128), (191, 191, 128) and about (141,
    // 242, 128).
    target.deltas = {{10, 0, 0}, {5, 0, 0}, {1, 0, 0}};
    target.maxDelta = 10;
    viewer.doc.MTList.push_back(target);
    const RgbImage image = paint();
    struct Case {
        float y;
        std::array<int, 3> colour;
    };
    for (const Case& c : {Case{-5.05f, {255, 128, 128}}, Case{4.95f, {191, 191, 128}}}) {
        const auto got = brightestNear(image, pixelX(-13), pixelY(c.y));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.colour[k], 40) << "line at y " << c.y << " channel " << k;
    }
    const auto shortLine = brightestNear(image, pixelX(-14.5f), pixelY(-9.95f));
    EXPECT_GT(shortLine[1], shortLine[0] + 60) << "a short displacement is green";
    // Without a selected target nothing is drawn.
    viewer.doc.selectedMT = 5;
    deleteDisplayLists(viewer);
    const RgbImage none = paint();
    EXPECT_EQ(brightness(brightestNear(none, pixelX(-13), pixelY(-5.05f))), 0);
    if (::testing::Test::HasFailure())
        keepImage(image, "mt-lines");
}

TEST_F(SceneTest, MorphTargetWithoutMaxDeltaIsAllMinimumColour) {
    MorphTarget target;
    target.vertices = {{-15, -5.05f, 0}};
    target.deltas = {{10, 0, 0}};
    // Length over maxDelta would divide by zero here, so the ratio has to count as 0, which gives
    // (128, 255, 128).
    target.maxDelta = 0;
    viewer.doc.MTList.push_back(target);
    const RgbImage image = paint();
    const auto got = brightestNear(image, pixelX(-13), pixelY(-5.05f));
    EXPECT_NEAR(got[0], 128, 40);
    EXPECT_NEAR(got[1], 255, 40);
    EXPECT_NEAR(got[2], 128, 40);
    if (::testing::Test::HasFailure())
        keepImage(image, "mt-zero-max");
}

TEST_F(SceneTest, BadIndicesAreLeftOutOfTheDrawing) {
    addSquare(viewer.doc.model1, -5, -5, 5, 5, 0);
    CModel& model = viewer.doc.model1;
    Face broken = model.faces[0];
    // The added face is bad in three ways: position 99 of 4, and a normal and a material that do
    // not exist. The group also lists -3 and 55, which are no faces. The valid face beside them
    // must still be drawn.
    broken.positionIndices[1] = 99;
    broken.faceNormalIndex = 42;
    broken.materialIndex = 7;
    model.faces.push_back(broken);
    model.groups[0]->faceIndices.push_back(1);
    model.groups[0]->faceIndices.push_back(-3);
    model.groups[0]->faceIndices.push_back(55);
    for (ShadingMode mode :
         {ShadingMode::Flat, ShadingMode::SmoothRecomputed, ShadingMode::SmoothFromFile}) {
        setShadingMode(viewer, mode);
        viewer.drawNormals = true;
        const RgbImage image = paint();
        EXPECT_GT(brightness(image.at(pixelX(1), pixelY(1))), 100) << static_cast<int>(mode);
    }
}

TEST_F(SceneTest, DrawTogglesClearTheSelectionExceptNormalsAndMorphTargets) {
    struct Case {
        DisplayFlag flag;
        bool clears;
    };
    const Case cases[] = {{DisplayFlag::drawPoints, true}, {DisplayFlag::drawLines, true},
                          {DisplayFlag::drawFaces, true},  {DisplayFlag::drawNormals, false},
                          {DisplayFlag::drawMT, false},    {DisplayFlag::pickPoints, true},
                          {DisplayFlag::pickLines, true},  {DisplayFlag::pickFaces, true}};
    addSquare(viewer.doc.model1, -5, -5, 5, 5, 0);
    paint();
    const auto lists = viewer.displayLists;
    for (const Case& c : cases) {
        // Set again for each flag, because the toggle before may have cleared it. Both slots are
        // filled to show that only the current one is affected.
        viewer.doc.selection[0].names = {0, pickName(PickKind::Point), 0, 0, 1};
        viewer.doc.selection[1].names = {0, pickName(PickKind::Face), 0, 0, 0};
        const bool before = displayFlag(viewer, c.flag);
        toggleDisplayFlag(viewer, c.flag);
        EXPECT_EQ(displayFlag(viewer, c.flag), !before);
        EXPECT_EQ(viewer.doc.selection[0].empty(), c.clears) << static_cast<int>(c.flag);
        EXPECT_FALSE(viewer.doc.selection[1].empty()) << "the other slot keeps its selection";
        toggleDisplayFlag(viewer, c.flag);
    }
    EXPECT_EQ(viewer.displayLists, lists) << "no toggle deletes a list";
}

TEST_F(SceneTest, ReleaseDeletesEveryListAndStopsPainting) {
    addSquare(viewer.doc.model1, -5, -5, 5, 5, 0);
    paint();
    const uint32_t axes = viewer.axesList;
    const uint32_t faces = viewer.displayLists[kListFaces][0];
    releaseGL(viewer);
    EXPECT_EQ(glIsList(axes), GL_FALSE);
    EXPECT_EQ(glIsList(faces), GL_FALSE);
    EXPECT_EQ(viewer.axesList, 0u);
    EXPECT_EQ(viewer.displayLists[kListFaces][0], 0u);
    EXPECT_EQ(paintView(viewer), "");
}

TEST_F(SceneTest, GeometryBeyondTheFarPlaneIsClipped) {
    // The far plane lies between 480 and 520 units behind the origin: the same square is gone at z
    // = -520 and visible at z = -480.
    addSquare(viewer.doc.model1, -5, -5, 5, 5, -520);
    viewer.drawLines = false;
    viewer.drawPoints = false;
    RgbImage image = paint();
    expectPixel(image, pixelX(2), pixelY(2), {0, 0, 0}, 0, "far-clipped");
    viewer.doc.model1.clear();
    addSquare(viewer.doc.model1, -5, -5, 5, 5, -480);
    deleteDisplayLists(viewer);
    image = paint();
    EXPECT_GT(brightness(image.at(pixelX(2), pixelY(2))), 100);
}

} // namespace
} // namespace kalvex
