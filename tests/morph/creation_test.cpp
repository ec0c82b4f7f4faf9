/*
 * Checks how createMorphTarget turns the difference between model 1 and model 2 into a record, and
 * what it does to the document afterwards. The fixture puts a cube in model 1; a test then loads a
 * target into model 2, creates, and reads the new record at the end of MTList along with the
 * selection and the application flags. A successful creation with moved vertices also applies the
 * record at weight 0, which replaces the loaded target in model 2, so a further creation needs a
 * target loaded again first.
 */
#include "morph/application.h"
#include "morph/creation.h"
#include "test_models.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kalvex {
namespace {

// GoogleTest builds a new fixture object for each test, so changes to doc, such as a different
// distanceFactor or a replaced model 1, do not carry over to the next one.
struct Creation : ::testing::Test {
    void SetUp() override {
        test::makeModel(doc.model1, "cube.obj", test::cubePositions(), test::cubeFaces());
    }
    void loadTarget(const std::vector<Vector3>& positions, const std::string& name = "b.obj") {
        test::makeModel(doc.model2, name, positions, test::cubeFaces());
    }
    MorphDocument doc;
};

TEST_F(Creation, KeepsMovedVerticesSelectsAndAppliesWithWeightZero) {
    std::vector<Vector3> target = test::cubePositions();
    target[3].y += 0.5f;
    // Vertex 5 starts at (1, 0, 1), so its displacement is (0.25, -0.5, 0).
    target[5] = {1.25f, -0.5f, 1.0f};
    loadTarget(target, "smile.obj");
    const CreationOutcome made = createMorphTarget(doc);
    ASSERT_TRUE(made);

    ASSERT_EQ(doc.MTList.size(), 1u);
    const MorphTarget& r = doc.MTList[0];
    EXPECT_EQ(r.name, "smile");
    EXPECT_EQ(r.source, "cube.obj");
    EXPECT_EQ(r.target, "smile.obj");
    EXPECT_EQ(r.basept, 8);
    EXPECT_EQ(r.indices, (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(r.vertices, (std::vector<Vector3>{{0, 1, 0}, {1, 0, 1}}));
    EXPECT_EQ(r.deltas, (std::vector<Vector3>{{0, 0.5f, 0}, {0.25f, -0.5f, 0}}));
    // The longest displacement belongs to vertex 5: 0.25² + 0.5² = 0.3125, whose root is about
    // 0.559, against 0.5 for vertex 3.
    EXPECT_FLOAT_EQ(r.maxDelta, std::sqrt(0.3125f));
    EXPECT_EQ(r.weight, 0.0f);
    EXPECT_EQ(doc.selectedMT, 0);

    EXPECT_FALSE(doc.rebuildApplied);
    EXPECT_TRUE(doc.mtApplied);
    EXPECT_EQ(doc.model2.name, "MT_Applied");
    // At weight 0 the applied picture is model 1 itself, so the target's moved vertices 3 and 5
    // must be back at their source positions.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(doc.model2.positions[i].x, doc.model1.positions[i].x);
        EXPECT_EQ(doc.model2.positions[i].y, doc.model1.positions[i].y);
        EXPECT_EQ(doc.model2.positions[i].z, doc.model1.positions[i].z);
    }
    EXPECT_TRUE(made.application.evaluated && made.application.rebuilt && made.application.changed);
}

TEST_F(Creation, RefusesUnequalOrZeroCounts) {
    std::vector<Vector3> seven = test::cubePositions();
    seven.pop_back();
    test::makeModel(doc.model2, "seven.obj", seven, {});
    EXPECT_FALSE(createMorphTarget(doc));
    MorphDocument empty;
    EXPECT_FALSE(createMorphTarget(empty));
    test::makeModel(empty.model1, "cube.obj", test::cubePositions(), {});
    // Here model 1 has eight vertices and model 2 none, so the counts differ; the call before had
    // equal counts of zero, which are refused as well.
    const CreationOutcome refused = createMorphTarget(empty);
    EXPECT_FALSE(refused || refused.application.evaluated);
    EXPECT_TRUE(doc.MTList.empty() && empty.MTList.empty());
    EXPECT_FALSE(doc.mtApplied || empty.mtApplied);
}

TEST_F(Creation, IdenticalModelsGiveAnEmptyRecordAndNoApplication) {
    loadTarget(test::cubePositions(), "same.obj");
    const CreationOutcome made = createMorphTarget(doc);
    ASSERT_TRUE(made);
    const MorphTarget& r = doc.MTList[0];
    EXPECT_TRUE(r.indices.empty() && r.vertices.empty() && r.deltas.empty());
    // With no displacement to measure, maxDelta is -1, which no real length can be.
    EXPECT_EQ(r.maxDelta, -1.0f);
    EXPECT_EQ(r.basept, 8);
    EXPECT_TRUE(doc.rebuildApplied);
    EXPECT_FALSE(doc.mtApplied);
    EXPECT_EQ(doc.model2.name, "same.obj");
    EXPECT_FALSE(made.application.evaluated); // no application: model 2 keeps its picture
}

TEST_F(Creation, ExactlyTIsNotKept) {
    // A box of extents 7.5 and factor 0.1 give T = 0.75, so displacements of exactly T exist.
    std::vector<Vector3> source = {{0, 0, 0}, {7.5f, 7.5f, 7.5f}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    test::makeModel(doc.model1, "box.obj", source, {});
    doc.distanceFactor = 0.1f;
    ASSERT_EQ(matchTolerance(doc.model1, doc.distanceFactor), 0.75f);
    std::vector<Vector3> target = source;
    target[2].z = 1.75f;                       // exactly T on one axis
    target[2].x = 1.5f;                        // and less on another
    target[3].x = std::nextafter(2.75f, 3.0f); // just over T
    target[4].y = 3.0f - 0.75f;                // exactly T, negative
    test::makeModel(doc.model2, "box2.obj", target, {});
    ASSERT_TRUE(createMorphTarget(doc));
    EXPECT_EQ(doc.MTList[0].indices, std::vector<int32_t>{3});
}

TEST_F(Creation, ZeroDistanceKeepsEveryNonZeroDisplacement) {
    std::vector<Vector3> target = test::cubePositions();
    // The smallest step a float can take above 1. With T = 0 it counts, while the unmoved
    // vertices, at exactly 0, still fail the strict comparison.
    target[4].z = std::nextafter(1.0f, 2.0f);
    loadTarget(target);
    doc.distanceFactor = 0.0f;
    ASSERT_TRUE(createMorphTarget(doc));
    EXPECT_EQ(doc.MTList[0].indices, std::vector<int32_t>{4});
}

TEST_F(Creation, NamesUpToTheFirstDot) {
    EXPECT_EQ(morphTargetNameFor("a.b.obj"), "a");
    EXPECT_EQ(morphTargetNameFor("MT_Applied"), "MT_Applied");
    EXPECT_EQ(morphTargetNameFor(".hidden"), "");
    EXPECT_EQ(morphTargetNameFor(""), "");
}

TEST_F(Creation, ASecondRecordLeavesTheFirstAndAppliesOnlyItself) {
    std::vector<Vector3> target = test::cubePositions();
    target[6].y += 1.0f;
    loadTarget(target, "first.obj");
    ASSERT_TRUE(createMorphTarget(doc));
    // A copy, not a reference: the list grows below, and the comparison needs the record's earlier
    // state.
    MorphTarget first = doc.MTList[0];
    // Apply the first, then make a second from a new target.
    ASSERT_TRUE(applyMorphTargets(doc, 1.0f));
    // Applying at 1.0 wrote that weight into the selected record, so the expected copy has to
    // follow.
    first.weight = 1.0f;
    target = test::cubePositions();
    target[0].x -= 1.0f;
    loadTarget(target, "second.obj");
    ASSERT_TRUE(createMorphTarget(doc));
    ASSERT_EQ(doc.MTList.size(), 2u);
    EXPECT_EQ(doc.MTList[0], first);
    EXPECT_EQ(doc.selectedMT, 1);
    EXPECT_EQ(doc.MTList[1].name, "second");
    // Only the new record, at weight 0: model 2 equals model 1, and only vertex 0 is marked.
    for (size_t i = 0; i < 8; ++i) {
        // Vertex 6 is the telling one: had the first record been applied too, at its weight of 1,
        // its y would be 1 higher than in model 1.
        EXPECT_EQ(doc.model2.positions[i].y, doc.model1.positions[i].y) << i;
        EXPECT_EQ(doc.model2.vertexLinks[i].marked, i == 0) << i;
    }
}

} // namespace
} // namespace kalvex
