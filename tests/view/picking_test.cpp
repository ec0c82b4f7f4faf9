/*
 * Checks mouse picking through a live OpenGL context, then its parts alone: choosing among hit
 * records, culling faces ahead of the selection pass, digesting positions, and reading back a
 * stored selection. A fixture test builds a mesh, calls pick with a window pixel and compares the
 * record left in the current slot. One model unit is 10 pixels, so the 10-pixel pick region is one
 * unit wide. pickEverything is the slow reference that the culled pick has to match, both in its
 * hit count and in the record chosen.
 */
#include "view/pick_culling.h"
#include "view/picking.h"
#include "view_test_support.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kalvex {
namespace {

using test::addFaces;
using test::addGrid;
using test::addSquare;
using test::pixelX;
using test::pixelY;
using test::ViewFixture;

using PickingTest = ViewFixture;

// Lays the names out in the order pickEverything pushes them: base name 0, kind, group, face
// within the group, corner. A face hit has no corner name, so its corner stays 0.
SelectionRecord record(uint32_t kind, uint32_t group, uint32_t face, uint32_t corner) {
    SelectionRecord r;
    r.names = {0, kind, group, face, corner, 0, 0, 0, 0, 0};
    return r;
}

TEST_F(PickingTest, AtEqualDepthPointThenEdgeThenFace) {
    addSquare(viewer.doc.model1, -8, -8, 8, 8, 0);
    struct Case {
        bool pickPoints, pickLines;
        SelectionRecord expected;
    };
    const Case cases[] = {
        {true, true, record(pickName(PickKind::Point), 0, 0, 2)},
        {false, true,
         record(pickName(PickKind::Line), 0, 0, 1)}, // the first of the two edges through corner 2
        {false, false, record(pickName(PickKind::Face), 0, 0, 0)},
    };
    for (const Case& c : cases) {
        viewer.pickPoints = c.pickPoints;
        viewer.pickLines = c.pickLines;
        viewer.doc.selection[0].clear();
        EXPECT_GT(pick(viewer, pixelX(8), pixelY(8)), 0);
        EXPECT_EQ(viewer.doc.selection[0], c.expected) << c.pickPoints << c.pickLines;
    }
}

TEST_F(PickingTest, FaceInFrontWinsOverAVertexBehindIt) {
    addSquare(viewer.doc.model1, 0, 0, 8, 8, 0, "back");
    // Covers the pick region with every corner far outside it.
    addSquare(viewer.doc.model1, -5, -5, 5, 5, 5, "front");
    // The region reaches half a unit around (0, 0), so it holds corner 0 of the back square, while
    // the front corners are 5 units away. The front face must win by depth, although a point
    // outranks a face at equal depth.
    ASSERT_GT(pick(viewer, pixelX(0), pixelY(0)), 0);
    EXPECT_EQ(viewer.doc.selection[0], record(pickName(PickKind::Face), 1, 0, 0));
}

// The notch of a dart is not part of it: a pick there misses, one inside hits the face.
TEST_F(PickingTest, AConcaveFaceIsPickedOnlyInsideItself) {
    addFaces(viewer.doc.model1, {{-8, -8, 0}, {0, -3, 0}, {8, -8, 0}, {0, 8, 0}}, {{0, 1, 2, 3}});
    // With points and edges off, a hit can come only from the face. On x = 0 the dart runs from
    // its inner corner at y = -3 up to y = 8, so y = -6 is in the notch and y = 2 is inside.
    viewer.pickPoints = false;
    viewer.pickLines = false;
    EXPECT_EQ(pick(viewer, pixelX(0), pixelY(-6)), 0);
    EXPECT_GT(pick(viewer, pixelX(0), pixelY(2)), 0);
    EXPECT_EQ(viewer.doc.selection[0], record(pickName(PickKind::Face), 0, 0, 0));
}

TEST_F(PickingTest, HiddenOrUnpickableFacesAreNotPicked) {
    addSquare(viewer.doc.model1, -8, -8, 8, 8, 0);
    struct Case {
        bool drawFaces, pickFaces;
        int hits;
    };
    for (const Case& c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
        viewer.drawFaces = c.drawFaces;
        viewer.pickFaces = c.pickFaces;
        // Preset to a different record, because zero hits must leave the selection as it was, not
        // clear it.
        viewer.doc.selection[0] = record(pickName(PickKind::Point), 0, 0, 3);
        EXPECT_EQ(pick(viewer, pixelX(3), pixelY(3)), c.hits) << c.drawFaces << c.pickFaces;
        const SelectionRecord expected = c.hits > 0 ? record(pickName(PickKind::Face), 0, 0, 0)
                                                    : record(pickName(PickKind::Point), 0, 0, 3);
        EXPECT_EQ(viewer.doc.selection[0], expected);
    }
}

TEST_F(PickingTest, DenseMeshOverflowsTheFirstBufferAndStillFindsAHit) {
    // 0.5 pixel between vertices: hundreds of point, edge and face hits in the 10-pixel region.
    addGrid(viewer.doc.model1, 200, -5, -5, 0.05f);
    const int hits = pick(viewer, pixelX(0), pixelY(0));
    EXPECT_GT(hits, 64) << "more hits than 512 words hold";
    EXPECT_EQ(viewer.doc.selection[0].kind(), PickKind::Point);
    const SelectionRecord chosen = viewer.doc.selection[0];
    // Starting from the 512 words that overflow, the buffer grows until the same hits fit.
    viewer.doc.selection[0].clear();
    EXPECT_EQ(pickStartingWith(viewer, pixelX(0), pixelY(0), 512), hits);
    EXPECT_EQ(viewer.doc.selection[0], chosen);
}

TEST_F(PickingTest, RotatedViewPicksTheProjectedVertex) {
    addSquare(viewer.doc.model1, -8, -8, 8, 8, 0);
    rotateView(viewer, 60.0f, 0.0f, 1.0f, 0.0f);
    // Corner 2 (8, 8, 0) lands at x = 8 cos 60 = 4.
    ASSERT_GT(pick(viewer, pixelX(4), pixelY(8)), 0);
    EXPECT_EQ(viewer.doc.selection[0], record(pickName(PickKind::Point), 0, 0, 2));
}

TEST_F(PickingTest, PickAtFollowsThePivotInModeTwoAndKeepsTheSelectionOnAMiss) {
    addSquare(viewer.doc.model1, -8, -8, 8, 8, 0);
    setPivotMode(viewer, PivotMode::Selection);
    int redraws = 0;
    // Installed after setPivotMode, so the count covers only redraws requested from here on.
    viewer.redrawRequest = [&] {
        ++redraws;
    };
    EXPECT_TRUE(pickAt(viewer, makeViewPoint(pixelX(8), pixelY(-8))));
    EXPECT_EQ(viewer.doc.selection[0], record(pickName(PickKind::Point), 0, 0, 1));
    EXPECT_EQ(viewer.pivotModel, (Vector3{8, -8, 0}));
    EXPECT_EQ(viewer.pivotEye, toEye(viewer, viewer.pivotModel));
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(selectionKind(viewer), 3);
    EXPECT_EQ(selectedPositionIndex(viewer), 1);

    EXPECT_FALSE(pickAt(viewer, makeViewPoint(5, 5)));
    EXPECT_EQ(viewer.doc.selection[0], record(pickName(PickKind::Point), 0, 0, 1));
    EXPECT_EQ(redraws, 1);
}

TEST_F(PickingTest, PickStoresIntoTheCurrentSlotOnly) {
    addSquare(viewer.doc.model2, -8, -8, 8, 8, 0);
    viewer.doc.currentSlot = Slot::Model2;
    viewer.doc.selection[0] = record(pickName(PickKind::Face), 3, 3, 3);
    ASSERT_GT(pick(viewer, pixelX(8), pixelY(8)), 0);
    EXPECT_EQ(viewer.doc.selection[1], record(pickName(PickKind::Point), 0, 0, 2));
    EXPECT_EQ(viewer.doc.selection[0], record(pickName(PickKind::Face), 3, 3, 3));
}

// The selection pass with every primitive and no pre-test: what the pick must agree with.
int pickEverything(CViewer& viewer, int x, int y, SelectionRecord& chosen) {
    const CModel& model = viewer.currentModel();
    loadViewMatrices(viewer);
    std::vector<GLuint> buffer(1 << 20);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    glMatrixMode(GL_PROJECTION);
    // The pick matrix goes on first, so that it acts after the projection and stretches the 10 by
    // 10 pixel region over the clip volume. applyProjection must therefore multiply onto it;
    // loading a matrix would lose the region. Window y counts down while OpenGL counts up, hence
    // viewportHeight - y.
    glLoadIdentity();
    gluPickMatrix(x, viewer.viewportHeight - y, 10, 10, viewport);
    applyProjection(viewer);
    glMatrixMode(GL_MODELVIEW);
    // Draws the whole model as one kind. Each primitive gets its own stack of names, because
    // primitives drawn under an unchanged stack merge into one hit record. Names are pushed before
    // glBegin, since OpenGL allows no name calls between glBegin and glEnd. Every push has its
    // pop, which leaves the stack at the base name.
    auto each = [&](GLenum mode, GLuint kind, bool corners) {
        glPushName(kind);
        for (size_t g = 0; g < model.groups.size(); ++g) {
            glPushName(static_cast<GLuint>(g));
            for (size_t f = 0; f < model.groups[g]->faceIndices.size(); ++f) {
                const Face& face = model.faces[model.groups[g]->faceIndices[f]];
                glPushName(static_cast<GLuint>(f));
                for (int j = 0; j < (corners ? face.cornerCount : 1); ++j) {
                    if (corners)
                        glPushName(static_cast<GLuint>(j));
                    glBegin(mode);
                    const int count = mode == GL_POLYGON ? face.cornerCount
                                      : mode == GL_LINES ? 2
                                                         : 1;
                    // The remainder closes the outline: edge 3 of a quad takes corners 3 and (3 +
                    // 1) % 4 = 0.
                    for (int k = 0; k < count; ++k) {
                        const Vector3& p =
                            model.positions[face.positionIndices[(j + k) % face.cornerCount]];
                        glVertex3f(p.x, p.y, p.z);
                    }
                    glEnd();
                    if (corners)
                        glPopName();
                }
                glPopName();
            }
            glPopName();
        }
        glPopName();
    };
    // Records come out in drawing order and chooseHit keeps the first of equal hits, so the loops
    // over groups, faces and corners settle ties. Their order has to agree with the one pick uses.
    each(GL_POLYGON, pickName(PickKind::Face), false);
    each(GL_LINES, pickName(PickKind::Line), true);
    each(GL_POINTS, pickName(PickKind::Point), true);
    const int hits = glRenderMode(GL_RENDER);
    if (hits > 0)
        chosen = chooseHit(buffer, hits);
    return hits;
}

TEST_F(PickingTest, PreTestNeverChangesTheHits) {
    // A wavy grid with faces of several sizes, turned so that depths differ.
    std::vector<Vector3> positions;
    std::vector<test::FaceSpec> faces;
    const int side = 25;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const float x = -12.0f + i * i * 0.04f;
            const float y = -12.0f + j * 1.0f;
            positions.push_back({x, y, 2.0f * std::sin(0.5f * x) * std::cos(0.4f * y)});
        }
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const int32_t a = j * side + i;
            faces.push_back({a, a + 1, a + side + 1, a + side});
        }
    // Joins positions 0, 24 and 624. A region inside this triangle has all three corners outside
    // it, where a test of corners alone would drop the face.
    faces.push_back({0, side - 1, side * side - 1}); // one large triangle over everything
    addFaces(viewer.doc.model1, positions, faces);
    rotateView(viewer, 25.0f, 1.0f, 0.5f, 0.0f);
    int compared = 0;
    for (int y = 10; y < kHeight; y += 23)
        for (int x = 10; x < kWidth; x += 29) {
            SelectionRecord expected;
            const int expectedHits = pickEverything(viewer, x, y, expected);
            viewer.doc.selection[0].clear();
            // The counts must agree too: a face culled by mistake shows up here even when it would
            // not have been the chosen hit.
            ASSERT_EQ(pick(viewer, x, y), expectedHits) << x << ", " << y;
            if (expectedHits > 0) {
                EXPECT_EQ(viewer.doc.selection[0], expected) << x << ", " << y;
                ++compared;
            }
        }
    // Without this the loops would also pass if nearly every sample missed the mesh.
    EXPECT_GT(compared, 50);
}

// A record is a count of names, two depths, then the names. Eleven names do not fit the ten of a
// SelectionRecord, yet the walk must step over all 14 words to reach the record behind. Cutting
// the buffer to 10 words leaves the 7-word face record whole and 3 words of the next.
TEST(ChooseHit, DepthKeyKindRuleAndMalformedRecords) {
    // Floats around 0x10000000 = 2^28 are 32 apart, so near + 1 gives the same key as near and the
    // kind decides.
    const uint32_t near = 0x10000000;
    const uint32_t far = 0x20000000;
    // count, min, max, names...
    const std::vector<uint32_t> buffer = {
        4, 0, far, 0, pickName(PickKind::Face), 0, 0,         // face, far
        5, 0, near + 1, 0, pickName(PickKind::Line), 0, 0, 3, // edge, near (equal key: +1 is below
                                                              // float precision)
        5, 0, near, 0, pickName(PickKind::Point), 0, 0, 1,    // point, near: wins on kind
        11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // too many names: skipped despite depth 0
        5, 0, near, 0, pickName(PickKind::Point), 0, 0, 2, // equal to the choice: the first stays
    };
    EXPECT_EQ(chooseHit(buffer, 5), record(pickName(PickKind::Point), 0, 0, 1));
    EXPECT_EQ(chooseHit(buffer, 2), record(pickName(PickKind::Line), 0, 0, 3));
    // A count beyond the buffer, or a record cut short, ends the walk.
    EXPECT_EQ(chooseHit(std::span(buffer).first(10), 9), record(pickName(PickKind::Face), 0, 0, 0));
    EXPECT_EQ(chooseHit({}, 3), SelectionRecord{});
}

TEST(PickCulling, SkipsOnlyWhatLiesBeyondOneEdge) {
    CModel model;
    addSquare(model, -10, -10, 10, 10, 0); // covers the region, every corner outside
    addSquare(model, 5, -1, 6, 1, 0, "right");
    addSquare(model, -1, 1.1f, 1, 1.9f, 0, "near the region"); // edges and points only
    std::array<float, 16> identity{};
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    const PickTopology topology = buildPickTopology(model);
    EXPECT_TRUE(topologyMatches(topology, model));
    const PickCulling culling(model, topology, identity);
    EXPECT_TRUE(culling.consistent());
    // The identity matrix makes the region run from -1 to 1. Every corner of the first square is
    // outside, but no single side has all four beyond it, so it is kept. The second lies wholly
    // beyond x = 1.
    EXPECT_FALSE(culling.faceOutside(model, model.faces[0]));
    EXPECT_TRUE(culling.faceOutside(model, model.faces[1]));
    // At y from 1.1 to 1.9 the third square misses the region itself but is within the wider
    // margin kept for edges and points, so only faceOutsideFaceRegion rejects it.
    EXPECT_FALSE(culling.faceOutside(model, model.faces[2]));
    EXPECT_FALSE(culling.faceOutsideFaceRegion(model, model.faces[0]));
    EXPECT_TRUE(culling.faceOutsideFaceRegion(model, model.faces[2]));
    ASSERT_EQ(culling.candidates().size(), 2u);
    EXPECT_TRUE(culling.candidates()[0].faceRegion);
    EXPECT_EQ(culling.candidates()[1].group, 2u);
    EXPECT_EQ(culling.candidates()[1].faceIndex, 2);
    EXPECT_FALSE(culling.candidates()[1].faceRegion);
    // Face records 7 words, edge and point records 8, per corner.
    EXPECT_EQ(culling.selectBufferBound(model, true, true, true), 7u + 64 + 64);
    // Just one of the two candidates can give a face record, hence 7. With edges and points on,
    // their 8 corners add 8 * 8 = 64 words for each of those kinds.
    EXPECT_EQ(culling.selectBufferBound(model, true, false, false), 7u);
    // Both ends of this edge are beyond x = 1. The diagonal's ends are outside too, but beyond
    // opposite sides, so it has to be kept.
    EXPECT_TRUE(culling.edgeOutside(model, model.faces[1], 0, 1));
    EXPECT_FALSE(culling.edgeOutside(model, model.faces[0], 0, 2)); // a diagonal through the region

    // A face moved to another place in its group is noticed, not trusted.
    model.groups[2]->faceIndices[0] = 1;
    EXPECT_FALSE(PickCulling(model, topology, identity).consistent());
}

TEST_F(PickingTest, MovedPositionsAreNoticedWithoutDroppingTheLists) {
    addSquare(viewer.doc.model1, 2, 2, 8, 8, 0);
    // This pick runs on the old positions, so whatever it keeps for later picks is out of date
    // once position 0 moves. The next pick must find the corner without a call to
    // deleteDisplayLists.
    EXPECT_EQ(pick(viewer, pixelX(-8), pixelY(-8)), 0);
    viewer.doc.model1.positions[0] = {-8, -8, 0};
    ASSERT_GT(pick(viewer, pixelX(-8), pixelY(-8)), 0);
    EXPECT_EQ(viewer.doc.selection[0], record(pickName(PickKind::Point), 0, 0, 0));
}

TEST(PositionsDigest, DependsOnValuesAndOrder) {
    const std::vector<Vector3> a = {{1, 2, 3}, {4, 5, 6}};
    const std::vector<Vector3> swapped = {{4, 5, 6}, {1, 2, 3}};
    EXPECT_NE(positionsDigest(a), positionsDigest(swapped));
    EXPECT_NE(positionsDigest(a), positionsDigest({{1, 2, 3}, {4, 5, 6.5f}}));
}

TEST_F(PickingTest, ChangedModelIsPickedAfterTheListsWereDropped) {
    addFaces(viewer.doc.model1, {{2, 2, 0}, {8, 2, 0}, {8, 8, 0}, {2, 8, 0}, {-8, -8, 0}},
             {{0, 1, 2, 3}});
    EXPECT_EQ(pick(viewer, pixelX(-8), pixelY(-8)), 0);
    // The same table sizes, but the face now reaches the unused position 4.
    viewer.doc.model1.faces[0].positionIndices[0] = 4;
    // A changed face index, unlike a moved position, is followed by this call. The record then
    // names corner 0 of the face, not position 4.
    deleteDisplayLists(viewer);
    ASSERT_GT(pick(viewer, pixelX(-8), pixelY(-8)), 0);
    EXPECT_EQ(viewer.doc.selection[0], record(pickName(PickKind::Point), 0, 0, 0));
}

TEST(SelectPositionByNumber, WrapsAroundAndSkipsUnusedPositions) {
    CViewer viewer;
    addFaces(
        viewer.doc.model1,
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
    struct Case {
        int32_t number, result;
        SelectionRecord expected;
    };
    // Numbers wrap at both ends of the 8 positions: -1 gives 7 and 8 gives 0. The record names the
    // first face that uses the position: 7 first occurs as corner 3 of face 1, and 2 as corner 2
    // of face 0.
    const Case cases[] = {
        {0, 0, record(pickName(PickKind::Point), 0, 0, 0)},
        {-1, 7, record(pickName(PickKind::Point), 0, 1, 3)},
        {8, 0, record(pickName(PickKind::Point), 0, 0, 0)},
        {5, 5, record(pickName(PickKind::Point), 0, 1, 1)},
        {2, 2, record(pickName(PickKind::Point), 0, 0, 2)},
    };
    int redraws = 0;
    viewer.redrawRequest = [&] {
        ++redraws;
    };
    for (const Case& c : cases) {
        viewer.doc.selection[0].names.fill(9);
        EXPECT_EQ(selectPositionByNumber(viewer, c.number), c.result) << c.number;
        SelectionRecord expected = c.expected;
        expected.names[0] = 9; // names 0 and 5..9 are not touched
        for (size_t k = 5; k < 10; ++k)
            expected.names[k] = 9;
        EXPECT_EQ(viewer.doc.selection[0], expected) << c.number;
    }
    EXPECT_EQ(redraws, 5);

    viewer.doc.model1.positions.push_back({5, 5, 5}); // used by no face
    viewer.doc.selection[0] = record(pickName(PickKind::Face), 0, 2, 0);
    // With nine positions 8 is in range and no longer wraps. No face uses it, so there is no
    // corner to name: the result is -1 and the selection stays.
    EXPECT_EQ(selectPositionByNumber(viewer, 8), -1);
    EXPECT_EQ(viewer.doc.selection[0], record(pickName(PickKind::Face), 0, 2, 0));

    viewer.doc.currentSlot = Slot::Model2; // an empty model
    EXPECT_EQ(selectPositionByNumber(viewer, 0), -1);
    EXPECT_EQ(selectPositionByNumber(viewer, -1), -1);
    EXPECT_EQ(selectedPositionIndex(viewer), -1);
}

TEST(SelectionQueries, KindAndPositionIndex) {
    CViewer viewer;
    addSquare(viewer.doc.model1, 0, 0, 1, 1, 0);
    struct Case {
        SelectionRecord selection;
        int kind;
        int32_t position;
    };
    // Kinds are 1 for a face, 2 for an edge, 3 for a point and 0 for none. Corner 4 of a quad, or
    // a face that is not there, still counts as kind 3, while the position index is checked
    // against the model and comes back as -1.
    const Case cases[] = {
        {record(pickName(PickKind::Face), 0, 0, 0), 1, -1},
        {record(pickName(PickKind::Line), 0, 0, 2), 2, -1},
        {record(pickName(PickKind::Point), 0, 0, 3), 3, 3},
        {record(pickName(PickKind::Point), 0, 0, 4), 3, -1},
        {record(pickName(PickKind::Point), 0, 1, 0), 3, -1},
        {SelectionRecord{}, 0, -1},
    };
    for (const Case& c : cases) {
        viewer.doc.selection[0] = c.selection;
        EXPECT_EQ(selectionKind(viewer), c.kind);
        EXPECT_EQ(selectedPositionIndex(viewer), c.position);
    }
}

} // namespace
} // namespace kalvex
