/*
 * Applies morph records to a cube and to larger grids, and compares the result with positions
 * worked out by hand or normals computed from scratch. Weighted deltas are added to model 1's
 * positions and the result lands in model 2, which is kept between calls: a step undoes the last
 * one, unless a rebuild copies model 1 anew. Many cases make several calls on one MorphDocument,
 * and their order matters, since weights, position maps, the rebuild flag and the list of changed
 * vertices carry over. The last cases set this against applyAllToModel1, which moves model 1
 * itself.
 */
#include "model/mesh_preparation.h"
#include "morph/application.h"
#include "morph/creation.h"
#include "test_models.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kalvex {
namespace {

// A record that moves the given vertices of the cube by the given deltas, by index.
MorphTarget cubeRecord(const std::string& name, const std::vector<int32_t>& indices,
                       const std::vector<Vector3>& deltas) {
    MorphTarget r;
    r.name = name;
    // The vertex count the record was made for; a by-index record is skipped when it differs from
    // model 1's.
    r.basept = 8;
    r.indices = indices;
    const std::vector<Vector3> cube = test::cubePositions();
    // An index outside 0..7 gets a zero position instead of being left out, so that vertices stays
    // in step with indices: {6, 42, -1, 2} gives corner 6, zero, zero, corner 2.
    for (int32_t i : indices)
        r.vertices.push_back(i >= 0 && i < 8 ? cube[static_cast<size_t>(i)] : Vector3{});
    r.deltas = deltas;
    updateMaxDelta(r);
    return r;
}

// Model 1 with model 2's positions, prepared afresh: face normals, links, every cluster.
CModel freshlyPrepared(const MorphDocument& doc) {
    CModel reference;
    reference.assign(doc.model1);
    // assign brought over model 1's normals as well, so they have to be computed again after the
    // positions are replaced.
    reference.positions = doc.model2.positions;
    computeFaceNormals(reference);
    buildVertexLinks(reference);
    computeSmoothNormals(reference, false);
    return reference;
}

// Model 2's normals equal those of a fresh preparation of its positions (the changed flags,
// which only application keeps, aside).
::testing::AssertionResult normalsAsPrepared(const MorphDocument& doc) {
    const CModel reference = freshlyPrepared(doc);
    if (doc.model2.faceNormals != reference.faceNormals)
        return ::testing::AssertionFailure() << "face normals differ";
    if (doc.model2.vertexLinks.size() != reference.vertexLinks.size())
        return ::testing::AssertionFailure() << "link count differs";
    for (size_t v = 0; v < reference.vertexLinks.size(); ++v) {
        const VertexLink& got = doc.model2.vertexLinks[v];
        const VertexLink& want = reference.vertexLinks[v];
        // Compared field by field, so that marked does not count either. There is no tolerance:
        // refreshing a part must give the same floats as recomputing everything.
        if (got.corners != want.corners || got.clusters != want.clusters)
            return ::testing::AssertionFailure() << "clusters of vertex " << v << " differ";
    }
    return ::testing::AssertionSuccess();
}

struct CubeDocument : ::testing::Test {
    void SetUp() override {
        test::makeModel(doc.model1, "cube.obj", test::cubePositions(), test::cubeFaces());
        // Model 2 is still empty. The flag makes the first application that passes its
        // preconditions copy model 1 into it, and that application clears the flag.
        doc.rebuildApplied = true;
    }
    Vector3 p1(int i) const { return doc.model1.positions[static_cast<size_t>(i)]; }
    Vector3 p2(int i) const { return doc.model2.positions[static_cast<size_t>(i)]; }
    bool marked(int i) const { return doc.model2.vertexLinks[static_cast<size_t>(i)].marked; }
    MorphDocument doc;
};

TEST_F(CubeDocument, PreconditionsFailWithoutChange) {
    std::vector<ApplicationOutcome> outcomes;
    outcomes.push_back(applyMorphTargets(doc, 1.0f)); // empty list
    doc.MTList.push_back(cubeRecord("none", {}, {}));
    outcomes.push_back(applyMorphTargets(doc, 1.0f)); // selected record without indices
    // The weight is stored in the selected record only once the preconditions hold, so the 1.0
    // passed in leaves no trace.
    EXPECT_EQ(doc.MTList[0].weight, 0.0f);
    MorphDocument empty;
    empty.MTList.push_back(cubeRecord("a", {6}, {{0, 1, 0}}));
    outcomes.push_back(applyMorphTargets(empty, 1.0f)); // model 1 has no positions
    for (const ApplicationOutcome& outcome : outcomes)
        EXPECT_FALSE(outcome || outcome.evaluated || outcome.changed);
    EXPECT_TRUE(doc.rebuildApplied);
    EXPECT_FALSE(doc.mtApplied);
    EXPECT_TRUE(doc.model2.positions.empty());
}

TEST_F(CubeDocument, ARebuildAskedForIsMadeOrOwed) {
    doc.MTList.push_back(cubeRecord("none", {}, {}));
    ASSERT_FALSE(applyMorphTargets(doc, 1.0f).evaluated);
    // Cleared by hand, so that the flag found set below can come only from the refused call's
    // rebuild option.
    doc.rebuildApplied = false;
    // Refused at the preconditions: the next application that gets further rebuilds.
    EXPECT_FALSE(applyMorphTargets(doc, 1.0f, {.rebuild = true}).evaluated);
    EXPECT_TRUE(doc.rebuildApplied);
    doc.MTList[0] = cubeRecord("up", {6}, {{0, 1, 0}});
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f).rebuilt);
    EXPECT_FALSE(doc.rebuildApplied);
    EXPECT_FALSE(applyMorphTargets(doc, 0.5f).rebuilt);
    const ApplicationOutcome asked = applyMorphTargets(doc, 0.5f, {.rebuild = true});
    EXPECT_TRUE(asked && asked.rebuilt);
    // Vertex 6 lies at (1, 1, 1) in model 1, and 1 + 0.5 * 1 = 1.5.
    EXPECT_EQ(p2(6), (Vector3{1, 1.5f, 1}));
}

TEST_F(CubeDocument, WeightMovesKeptVerticesAndRefreshes) {
    doc.MTList.push_back(cubeRecord("up", {6}, {{0, 0.5f, 0}}));
    const ApplicationOutcome first = applyMorphTargets(doc, 2.0f);
    ASSERT_TRUE(first);
    EXPECT_EQ(doc.model2.name, "MT_Applied");
    EXPECT_EQ(doc.MTList[0].weight, 2.0f);
    EXPECT_EQ(p2(6), (Vector3{1, 2, 1}));
    EXPECT_TRUE(marked(6));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p2(i), p1(i)) << i;
    EXPECT_TRUE(doc.mtApplied);
    EXPECT_FALSE(doc.rebuildApplied);
    EXPECT_TRUE(doc.model2.vertexLinks[6].changed);
    EXPECT_FALSE(doc.model2.vertexLinks[5].changed);
    EXPECT_TRUE(first.evaluated && first.rebuilt && first.changed);
    EXPECT_EQ(first.moves, 1);

    // A weight outside 0..1, and the normals of a full preparation.
    ASSERT_TRUE(applyMorphTargets(doc, -0.5f));
    // 1 - 0.5 * 0.5 = 0.75, counted from model 1's position. Added onto the last result, 2, it
    // would be 1.75.
    EXPECT_EQ(p2(6), (Vector3{1, 0.75f, 1}));
    EXPECT_TRUE(marked(6));
    EXPECT_TRUE(normalsAsPrepared(doc));
    EXPECT_NE(doc.model2.vertexLinks[6].clusters, doc.model1.vertexLinks[6].clusters);

    // Weight 0 restores model 1 everywhere; the changed flag stays.
    ASSERT_TRUE(applyMorphTargets(doc, 0.0f));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p2(i).x == p1(i).x && p2(i).y == p1(i).y && p2(i).z == p1(i).z, true) << i;
    // A zero displacement still counts as an application: the call succeeds, and the mark says
    // that the selected record names the vertex, not that it lies elsewhere.
    EXPECT_TRUE(marked(6));
    EXPECT_EQ(doc.model2.faceNormals, doc.model1.faceNormals);
    EXPECT_TRUE(doc.model2.vertexLinks[6].changed);
}

TEST_F(CubeDocument, WeightedSumOfAllRecordsWhenNotSelectedOnly) {
    doc.MTList.push_back(cubeRecord("a", {5, 6}, {{0.25f, 0, 0}, {0, 1, 0}}));
    doc.MTList.push_back(cubeRecord("b", {6}, {{0, 0, 2}}));
    doc.MTList[0].weight = 0.5f;
    doc.selectedMT = 1;

    ASSERT_TRUE(applyMorphTargets(doc, 1.0f)); // selectedOnly: only b
    EXPECT_EQ(p2(6), (Vector3{1, 1, 3}));
    EXPECT_TRUE(marked(6));
    EXPECT_EQ(p2(5), p1(5));

    doc.selectedOnly = false;
    doc.rebuildApplied = true;
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    EXPECT_EQ(p2(6), (Vector3{1, 1.5f, 3})); // + 0.5 d1 + 1.0 d2
    EXPECT_TRUE(marked(6));
    // 1 + 0.5 * 0.25 = 1.125, with the weight stored in a; the 1.0 passed in goes to the selected
    // record b.
    EXPECT_EQ(p2(5), (Vector3{1.125f, 0, 1})); // moved by a, which is not selected
    EXPECT_FALSE(marked(5));
}

TEST_F(CubeDocument, WeightOneReproducesTheTarget) {
    std::vector<Vector3> moved = test::cubePositions();
    moved[2] = {1.3f, 1.1f, -0.2f};
    moved[7] = {-0.1f, 1.7f, 1.05f};
    // Model 2 first serves as the target that the record is made from, and is then overwritten by
    // the application's result.
    test::makeModel(doc.model2, "cube_moved.obj", moved, test::cubeFaces());
    ASSERT_TRUE(createMorphTarget(doc));
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    for (int i = 0; i < 8; ++i) {
        // Compared with a tolerance, because the delta is a rounded difference and adding it back
        // rounds again.
        EXPECT_FLOAT_EQ(p2(i).x, moved[static_cast<size_t>(i)].x) << i;
        EXPECT_FLOAT_EQ(p2(i).y, moved[static_cast<size_t>(i)].y) << i;
        EXPECT_FLOAT_EQ(p2(i).z, moved[static_cast<size_t>(i)].z) << i;
        EXPECT_EQ(marked(i), i == 2 || i == 7) << i;
    }
}

TEST_F(CubeDocument, ByIndexNeedsTheSameVertexCountByPositionDoesNot) {
    MorphTarget r = cubeRecord("wide", {6}, {{0, 1, 0}});
    r.basept = 9;
    doc.MTList.push_back(r);
    const ApplicationOutcome outcome = applyMorphTargets(doc, 1.0f);
    EXPECT_FALSE(outcome);
    // Rebuilt although nothing moved: the old picture of model 2 must go.
    EXPECT_TRUE(outcome.evaluated && outcome.rebuilt && outcome.changed);
    EXPECT_TRUE(doc.mtApplied);
    EXPECT_EQ(doc.model2.name, "MT_Applied");

    // By position the entry finds its vertex through the stored corner (1, 1, 1), so the differing
    // count of 9 no longer matters.
    doc.MTList[0].byPosition = true;
    doc.rebuildApplied = true;
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    EXPECT_EQ(p2(6), (Vector3{1, 2, 1}));
    EXPECT_TRUE(marked(6));
}

TEST_F(CubeDocument, AnApplicationThatMovesNothingStillPutsBackTheNormalsOfTheLastResult) {
    doc.MTList.push_back(cubeRecord("up", {6}, {{0, 3, 0}}));
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    ASSERT_NE(doc.model2.faceNormals, doc.model1.faceNormals);
    doc.MTList[0].byPosition = true; // without a rebuild, and matching nothing
    doc.distanceFactor = 0.0f;
    const ApplicationOutcome outcome = applyMorphTargets(doc, 1.0f);
    EXPECT_FALSE(outcome);
    EXPECT_EQ(doc.model2.positions, doc.model1.positions);
    EXPECT_EQ(doc.model2.faceNormals, doc.model1.faceNormals);
    // Changed although no vertex is displaced now: undoing the earlier move by 3 altered model 2.
    EXPECT_TRUE(outcome.evaluated && !outcome.rebuilt && outcome.changed);
}

TEST_F(CubeDocument, ByPositionOnAReorderedMesh) {
    MorphTarget r = cubeRecord("up", {1, 6}, {{0, 0, 0.5f}, {0, 1, 0}});
    r.byPosition = true;
    // Model 1 now numbers the cube's corners in reverse.
    const std::vector<Vector3> cube = test::cubePositions();
    std::vector<Vector3> reversed(cube.rbegin(), cube.rend());
    test::makeModel(doc.model1, "reversed.obj", reversed, {{0, 1, 2, 3}});
    doc.MTList.push_back(r);
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    // Corner i became 7 - i, so the record's vertices 1 and 6 are found at 6 and 1. The map has
    // one slot per record entry and holds the model's vertex: vertex 6 takes the first delta and
    // vertex 1 the second.
    EXPECT_EQ(doc.MTList[0].positionMap, (std::vector<int32_t>{6, 1}));
    EXPECT_EQ(p2(1), (Vector3{1, 2, 1}));
    EXPECT_TRUE(marked(1));
    EXPECT_EQ(p2(6), (Vector3{1, 0, 0.5f}));
    EXPECT_TRUE(marked(6));
    EXPECT_EQ(p2(0), p1(0));
}

TEST_F(CubeDocument, ZeroDistanceMatchesNothingByPosition) {
    MorphTarget r = cubeRecord("up", {6}, {{0, 1, 0}});
    r.byPosition = true;
    doc.MTList.push_back(r);
    // At factor 0 not even a vertex exactly at the stored position matches, and the map records
    // the miss as -1.
    doc.distanceFactor = 0.0f;
    EXPECT_FALSE(applyMorphTargets(doc, 1.0f));
    EXPECT_EQ(doc.MTList[0].positionMap, std::vector<int32_t>{-1});
    EXPECT_EQ(p2(6), p1(6));
    // Nothing moved since the rebuild, nor now: the picture of model 2 stands.
    const ApplicationOutcome again = applyMorphTargets(doc, 1.0f);
    EXPECT_TRUE(again.evaluated && !again.rebuilt && !again.changed);
}

TEST_F(CubeDocument, PositionMapIsKeptUntilTheNextRebuild) {
    MorphTarget r = cubeRecord("up", {6}, {{0, 1, 0}});
    r.byPosition = true;
    doc.MTList.push_back(r);
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    doc.distanceFactor = 0.0f; // alone, this changes nothing
    // The map found by the first application is used again, so the zero factor has no effect until
    // a rebuild makes the matching run anew.
    ASSERT_TRUE(applyMorphTargets(doc, 0.5f));
    EXPECT_EQ(p2(6), (Vector3{1, 1.5f, 1}));
    EXPECT_TRUE(marked(6));
    doc.rebuildApplied = true;
    EXPECT_FALSE(applyMorphTargets(doc, 0.5f));
    EXPECT_EQ(p2(6), p1(6));
}

TEST_F(CubeDocument, UndoRestoresEveryVertexMovedSinceTheRebuild) {
    doc.MTList.push_back(cubeRecord("a", {1}, {{1, 0, 0}}));
    doc.MTList.push_back(cubeRecord("b", {6}, {{0, 1, 0}}));
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    // The next call applies a record that does not name vertex 1, so the undo has to work from
    // what was moved, not from the record at hand.
    doc.selectedMT = 1;
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    EXPECT_EQ(p2(1), p1(1)); // a's vertex restored, mark included
    EXPECT_FALSE(marked(1));
    EXPECT_EQ(p2(6), (Vector3{1, 2, 1}));
    EXPECT_TRUE(marked(6));
}

TEST_F(CubeDocument, FlatShadingLeavesTheClustersAlone) {
    doc.MTList.push_back(cubeRecord("up", {6}, {{0, 3, 0}}));
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f, {.clusters = false}));
    EXPECT_EQ(doc.model2.vertexLinks[6].clusters, doc.model1.vertexLinks[6].clusters);
    EXPECT_NE(doc.model2.faceNormals, doc.model1.faceNormals);
}

TEST_F(CubeDocument, ClustersLeftBehindAreBroughtInLineLater) {
    doc.MTList.push_back(cubeRecord("up", {6}, {{0, 3, 0}}));
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f, {.clusters = false}));
    // A second step without clusters, so the refresh below has to catch up with more than the last
    // call. The face normals are kept current throughout.
    ASSERT_TRUE(applyMorphTargets(doc, 0.5f, {.clusters = false}));
    ASSERT_FALSE(normalsAsPrepared(doc));
    refreshModel2Clusters(doc);
    EXPECT_TRUE(normalsAsPrepared(doc));
    // A model 2 that no application moved keeps the clusters it has.
    doc.rebuildApplied = true;
    // Index 42 is outside the cube, so nothing moves and the rebuild leaves model 2 with model 1's
    // clusters, which fit its positions.
    doc.MTList[0].indices = {42};
    EXPECT_FALSE(applyMorphTargets(doc, 1.0f, {.clusters = false}));
    refreshModel2Clusters(doc);
    EXPECT_TRUE(normalsAsPrepared(doc));
}

TEST_F(CubeDocument, BrokenRecordsMoveOnlyTheirSoundEntries) {
    // Four indices but three deltas: 42 and -1 lie outside the model and the last entry, vertex 2,
    // has no delta, which leaves vertex 6 as the one usable entry.
    MorphTarget r = cubeRecord("broken", {6, 42, -1, 2}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
    doc.MTList.push_back(r);
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    EXPECT_EQ(p2(6), (Vector3{1, 2, 1}));
    EXPECT_TRUE(marked(6));
    EXPECT_EQ(p2(2), p1(2)); // no delta for it
}

TEST_F(CubeDocument, AModelTwoOfAnotherShapeIsRebuilt) {
    doc.MTList.push_back(cubeRecord("up", {6}, {{0, 1, 0}}));
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    test::makeModel(doc.model2, "tri.obj", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f)); // rebuildApplied was not set
    // An assertion, since p2(6) below would read past the end of a model still holding the
    // triangle's three vertices.
    ASSERT_EQ(doc.model2.positions.size(), 8u);
    EXPECT_EQ(p2(6), (Vector3{1, 2, 1}));
    EXPECT_TRUE(marked(6));
}

TEST_F(CubeDocument, ChangedFlagsClearedBehindItsBackAreNoticed) {
    doc.MTList.push_back(cubeRecord("up", {6}, {{0, 1, 0}}));
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    // The panel's "last record deleted" path: model 2 a fresh copy with cleared flags.
    doc.model2.assign(doc.model1);
    // The earlier step moved vertex 6, but model 2 no longer carries that move or its flag. What
    // the application remembers of that step must not spoil the next one, which moves vertex 5
    // alone.
    clearChangedFlags(doc.model2);
    doc.MTList[0].indices = {5};
    doc.MTList[0].vertices = {p1(5)};
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    EXPECT_EQ(p2(6), p1(6));
    EXPECT_EQ(p2(5), (Vector3{1, 1, 1}));
    EXPECT_TRUE(marked(5));
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

// A wavy n x n grid of quads, prepared.
void makeWavyGrid(CModel& model, int n) {
    // Vertices are numbered row by row, n + 1 to a row. The heights vary from vertex to vertex, so
    // neighbouring faces tilt differently and a stale normal shows: i = 1, j = 0 gives 7 % 5 = 2
    // and z = 0.6.
    std::vector<Vector3> positions;
    std::vector<test::FaceSpec> faces;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            positions.push_back({static_cast<float>(i), static_cast<float>(j),
                                 0.3f * static_cast<float>((i * 7 + j * 3) % 5)});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The quad's corner at (i, j). With n = 12 a row has 13 vertices, so the first quad is
            // 0, 1, 14, 13, in order around it.
            int32_t a = j * (n + 1) + i;
            faces.push_back({a, a + 1, a + n + 2, a + n + 1});
        }
    test::makeModel(model, "wavy.obj", positions, faces);
}

// Many steps with the per-step shortcuts give the normals of a fresh preparation of the moved
// model, the unmoved neighbours of moved vertices included.
TEST(ApplicationSteps, NormalsEqualAFullRecomputationAfterEveryStep) {
    MorphDocument doc;
    makeWavyGrid(doc.model1, 12);
    MorphTarget a, b;
    // Moving every third vertex mixes moved and unmoved corners within faces, so vertices that
    // stay put need new clusters too.
    for (int32_t v = 0; v < 169; v += 3) {
        a.indices.push_back(v);
        a.vertices.push_back(doc.model1.positions[static_cast<size_t>(v)]);
        a.deltas.push_back({0.1f, -0.2f, 0.7f});
    }
    // Overlaps a at 60, 63 and so on up to 99; with both records applied, those vertices take two
    // displacements.
    for (int32_t v = 60; v < 100; ++v) {
        b.indices.push_back(v);
        b.vertices.push_back(doc.model1.positions[static_cast<size_t>(v)]);
        b.deltas.push_back({0.0f, 0.4f, -0.9f});
    }
    a.basept = b.basept = 169;
    b.byPosition = true;
    doc.MTList = {a, b};
    doc.rebuildApplied = true;

    struct Step {
        int32_t selected;
        bool selectedOnly;
        float weight;
    };
    // No step asks for a rebuild, so each starts from the last. A weight stays in the record it
    // was given to: the fourth step sums a at 1.0 and b at -1.0, the fifth a at 0.0 and b still at
    // -1.0.
    const Step steps[] = {{0, true, 0.5f},  {0, true, 1.0f},  {1, true, 2.0f}, {1, false, -1.0f},
                          {0, false, 0.0f}, {0, true, 0.25f}, {1, true, 0.0f}};
    for (const Step& step : steps) {
        doc.selectedMT = step.selected;
        doc.selectedOnly = step.selectedOnly;
        ASSERT_TRUE(applyMorphTargets(doc, step.weight));
        ASSERT_TRUE(normalsAsPrepared(doc)) << "step " << (&step - steps);
    }
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

// The batch tool's one-model application against the panel's: a by-index record with a
// repeated and an outside index, a record of another vertex count, and a by-position record
// whose stored positions are met by a vertex that an earlier record moves.
TEST_F(CubeDocument, ApplicationOnModel1GivesModel2sPositions) {
    doc.MTList.push_back(
        cubeRecord("up", {6, 6, 9, 1}, {{0, 0.5f, 0}, {0.25f, 0, 0}, {1, 1, 1}, {0, 0, -0.1f}}));
    MorphTarget other = cubeRecord("other", {2}, {{5, 5, 5}});
    other.basept = 9;
    doc.MTList.push_back(other);
    // In the batch, "up" has already moved vertex 6 when this record's turn comes, yet the entry
    // must still find it at (1, 1, 1). Matching therefore has to go by the positions from before
    // any record was applied.
    MorphTarget byPosition = cubeRecord("side", {6, 0}, {{0, 0, 0.3f}, {0.7f, 0, 0}});
    byPosition.byPosition = true;
    doc.MTList.push_back(byPosition);
    const float weights[] = {0.3f, 2.0f, 1.7f};
    for (size_t k = 0; k < 3; ++k)
        doc.MTList[k].weight = weights[k];
    doc.selectedOnly = false;
    doc.selectedMT = 0;
    // The argument is stored in the selected record 0, so passing its own 0.3 keeps the list as
    // the batch will read it.
    ASSERT_TRUE(applyMorphTargets(doc, weights[0]));

    MorphDocument batch;
    test::makeModel(batch.model1, "cube.obj", test::cubePositions(), test::cubeFaces());
    batch.MTList = doc.MTList;
    // "up" places 3 entries (6 twice and 1, but not 9), "other" none because of its count of 9,
    // and "side" 2: 3 + 0 + 2 = 5.
    EXPECT_EQ(applyAllToModel1(batch), 5);
    ASSERT_EQ(batch.model1.positions.size(), doc.model2.positions.size());
    // Equality without tolerance means that both ways add the displacements in the same order,
    // since float sums depend on it. Vertex 6 ends near (1.075, 1.15, 1.51).
    for (size_t j = 0; j < 8; ++j) {
        EXPECT_EQ(batch.model1.positions[j], doc.model2.positions[j]) << j;
    }
    EXPECT_EQ(batch.MTList[2].positionMap, (std::vector<int32_t>{6, 0}));

    MorphDocument empty;
    empty.MTList = doc.MTList;
    EXPECT_EQ(applyAllToModel1(empty), 0);
}

// An application large enough to be split over threads by vertex number: every vertex still
// takes its displacements in list and entry order (records overlap and repeat vertices, in any
// order or ascending, where each range reads only its stretch), the normals stay those of a full
// recomputation, and the cache lists exactly the flagged vertices.
void expectLargeApplicationMatchesOnePass(bool ascending) {
    MorphDocument doc;
    makeWavyGrid(doc.model1, 300);
    // 301 * 301 = 90601 vertices, so the last one has the even number 90600.
    const auto count = static_cast<int32_t>(doc.model1.positions.size());
    MorphTarget a, b;
    auto add = [](MorphTarget& record, int32_t v, Vector3 delta) {
        record.indices.push_back(v);
        record.deltas.push_back(delta);
    };
    if (ascending)
        add(a, -1, {0.7f, 0.1f, 0.01f});
    for (int32_t v = 0; v < count; ++v) {
        add(a, v, {0.001f * static_cast<float>(v % 11), 0.3f, -0.2f});
        if (ascending && (v == 5 || v == count / 2))
            add(a, v, {0.7f, 0.1f, 0.01f});
    }
    // When ascending, only count is added, which ends the sorted list with an index outside the
    // model, as -1 began it. Otherwise all five go in, and vertex 5 comes up three times, twice
    // far from its first entry.
    for (int32_t v : {5, 5, count - 1, -1, count})
        if (!ascending || v == count)
            add(a, v, {0.7f, 0.1f, 0.01f});
    if (ascending)
        for (int32_t v = 1; v < count; v += 2)
            add(b, v, {-0.3f, 0.05f, 0.9f});
    else
        for (int32_t v = count - 1; v >= 0; v -= 2)
            add(b, v, {-0.3f, 0.05f, 0.9f});
    // Both records go by index, so the stored positions only have to exist, one per entry, and can
    // stay zero.
    a.vertices.resize(a.indices.size());
    b.vertices.resize(b.indices.size());
    a.basept = b.basept = count;
    a.weight = 0.37f;
    b.weight = -1.3f;
    doc.MTList = {a, b};
    doc.selectedOnly = false;
    doc.selectedMT = 1;
    doc.rebuildApplied = true;
    ASSERT_TRUE(applyMorphTargets(doc, b.weight));
    ASSERT_TRUE(applyMorphTargets(doc, 0.8f)); // a step: undo, then apply again
    // The batch takes no weight argument and reads each record's own, so b must hold the 0.8 just
    // applied before the list is copied.
    doc.MTList[1].weight = 0.8f;

    MorphDocument batch;
    batch.model1.assign(doc.model1);
    batch.MTList = doc.MTList;
    // By vertex ranges too when the lists ascend: the count is of the entries inside the model.
    EXPECT_EQ(applyAllToModel1(batch),
              static_cast<int64_t>(a.indices.size() + b.indices.size()) - 2);
    for (size_t v = 0; v < batch.model1.positions.size(); ++v) {
        ASSERT_EQ(batch.model1.positions[v], doc.model2.positions[v]) << v;
        // Marks belong to b, the selected record. Ascending, it names the odd vertices; otherwise
        // it counts down by 2 from 90600 and names the even ones.
        ASSERT_EQ(doc.model2.vertexLinks[v].marked, v % 2 == (ascending ? 1u : (count - 1) % 2u))
            << v;
    }
    EXPECT_TRUE(normalsAsPrepared(doc));
    std::vector<int32_t> listed = doc.applicationCache.changedVertices;
    // The order of the cache's list does not matter here, but repeats do: flagged holds a vertex
    // once, so one listed twice would fail the comparison.
    std::sort(listed.begin(), listed.end());
    std::vector<int32_t> flagged;
    for (size_t v = 0; v < doc.model2.vertexLinks.size(); ++v)
        if (doc.model2.vertexLinks[v].changed)
            flagged.push_back(static_cast<int32_t>(v));
    EXPECT_EQ(listed, flagged);
}

TEST(ApplicationSteps, ALargeApplicationMatchesTheOnePassApplication) {
    expectLargeApplicationMatchesOnePass(false);
}

TEST(ApplicationSteps, ALargeApplicationOfAscendingRecordsMatchesTheOnePassApplication) {
    expectLargeApplicationMatchesOnePass(true);
}

} // namespace
} // namespace kalvex
