#include "morph/creation.h"
#include "morph/order_hints.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kalvex {
namespace {

// A 4 x 4 grid of points on z = 0 (no faces are needed).
CModel grid(float lift = 0.0f) {
    CModel model;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            model.positions.push_back(
                {static_cast<float>(x), static_cast<float>(y), lift * static_cast<float>(x * y)});
    return model;
}

CModel reversed(float lift = 0.0f) {
    CModel model = grid(lift);
    std::reverse(model.positions.begin(), model.positions.end());
    return model;
}

TEST(OrderHints, APairInAnotherOrderLooksReorderedAShapeChangeDoesNot) {
    const CModel base = grid();
    const MorphTarget shuffled = morphTargetBetween(base, reversed(), 0.0001f);
    EXPECT_TRUE(pairLooksReordered(base, reversed(), shuffled.indices.size(), 0.0001f));
    // Every vertex raised: the bounds differ.
    const CModel raised = grid(0.5f);
    const MorphTarget lift = morphTargetBetween(base, raised, 0.0001f);
    EXPECT_FALSE(pairLooksReordered(base, raised, lift.indices.size(), 0.0001f));
}

TEST(OrderHints, ARecordOnAReorderedMeshLooksReorderedOnAnotherShapeNot) {
    const CModel base = grid();
    MorphTarget lift = morphTargetBetween(base, grid(0.5f), 0.0001f);
    ASSERT_GE(lift.indices.size(), 8u);
    EXPECT_FALSE(recordLooksReordered(lift, base, 0.0001f));
    EXPECT_TRUE(recordLooksReordered(lift, reversed(), 0.0001f));
    // The same topology in another shape (every vertex elsewhere) is a by-index use, not a fault.
    CModel other = grid();
    for (Vector3& p : other.positions)
        p.z += 3.0f;
    EXPECT_FALSE(recordLooksReordered(lift, other, 0.0001f));
    lift.byPosition = true; // matched by position: the order does not matter
    EXPECT_FALSE(recordLooksReordered(lift, reversed(), 0.0001f));
}

} // namespace
} // namespace kalvex
