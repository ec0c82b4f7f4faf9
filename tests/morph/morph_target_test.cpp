/*
 * Checks the basic operations on a morph target record: emptying it, finding its longest delta,
 * deriving a match tolerance from a model's extent, erasing from a list, copying, and describing a
 * broken invariant. Several tests start from one filled record with a single entry in each list,
 * then change it and look at the effect. Expected values are written out as numbers or whole
 * sentences, so a change of rounding or wording shows up here.
 */
#include "morph/morph_target.h"
#include "test_models.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

// The record meets the invariant: indices, vertices and deltas have one entry each, and index 3
// lies below basept 8. Its maxDelta of 7 is not the length of its delta (0.5), so a kept value can
// be told from a recomputed one.
MorphTarget filledRecord() {
    MorphTarget r;
    r.weight = 0.5f;
    r.maxDelta = 7.0f;
    r.name = "smile";
    r.source = "a.obj";
    r.target = "b.obj";
    r.byPosition = true;
    r.basept = 8;
    r.indices = {3};
    r.positionMap = {2};
    r.vertices = {{1, 1, 1}};
    r.deltas = {{0, 0.5f, 0}};
    return r;
}

TEST(MorphTarget, ResetEmptiesAllButMaxDelta) {
    MorphTarget r = filledRecord();
    reset(r);
    EXPECT_EQ(r.weight, 0.0f);
    EXPECT_EQ(r.maxDelta, 7.0f);
    EXPECT_TRUE(r.name.empty() && r.source.empty() && r.target.empty());
    EXPECT_FALSE(r.byPosition);
    EXPECT_EQ(r.basept, 0);
    EXPECT_TRUE(r.indices.empty() && r.positionMap.empty() && r.vertices.empty() &&
                r.deltas.empty());
}

TEST(MorphTarget, MaxDeltaIsLongestDeltaOrMinusOne) {
    MorphTarget r;
    updateMaxDelta(r);
    EXPECT_EQ(r.maxDelta, -1.0f);
    // The lengths are 5 and 1, so the longest also comes first.
    r.deltas = {{3, 0, 4}, {0, 0, 1}};
    updateMaxDelta(r);
    EXPECT_EQ(r.maxDelta, 5.0f);
    MorphTargetList list{r, MorphTarget{}};
    // Both stored values are stale before the call; the record without deltas must go back to -1,
    // not keep its 3.
    list[1].maxDelta = 3.0f;
    list[0].maxDelta = 0.0f;
    updateAllMaxDelta(list);
    EXPECT_EQ(list[0].maxDelta, 5.0f);
    EXPECT_EQ(list[1].maxDelta, -1.0f);
}

TEST(MorphTarget, MatchToleranceIsMeanExtentTimesFactor) {
    CModel box;
    test::makeModel(box, "box", {{-1, 0, 1}, {1, 4, 7}}, {});
    EXPECT_FLOAT_EQ(matchTolerance(box, 0.0001f), 0.0004f);
    // An exact comparison: the extents are summed and scaled in double and rounded to float once,
    // at the end.
    EXPECT_EQ(matchTolerance(box, 0.0001f),
              static_cast<float>((2.0 + 4.0 + 6.0) * static_cast<double>(0.0001f) / 3.0));
    EXPECT_EQ(matchTolerance(box, 0.0f), 0.0f);
    CModel empty;
    EXPECT_EQ(matchTolerance(empty, 0.0001f), 0.0f);
}

TEST(MorphTarget, EraseOutsideTheListDoesNothing) {
    MorphTargetList list{filledRecord(), filledRecord(), filledRecord()};
    list[1].name = "second";
    list[2].name = "third";
    // 3 equals the size, so it is the first index past the end.
    eraseMorphTarget(list, 3);
    eraseMorphTarget(list, -1);
    ASSERT_EQ(list.size(), 3u);
    eraseMorphTarget(list, 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, "third");
}

TEST(MorphTarget, CopyIsIndependent) {
    MorphTarget original = filledRecord();
    MorphTarget copy = original;
    EXPECT_EQ(copy, original);
    reset(copy);
    EXPECT_EQ(original.indices.size(), 1u);
    EXPECT_EQ(original.positionMap.size(), 1u);
    EXPECT_EQ(original.deltas.size(), 1u);
}

TEST(MorphTarget, InvariantViolationNamesTheReason) {
    MorphTarget sound = filledRecord();
    EXPECT_EQ(invariantViolation(sound), "");
    EXPECT_EQ(invariantViolation(MorphTarget{}), "");

    struct Case {
        const char* what;
        void (*breakIt)(MorphTarget&);
        const char* reason;
    };
    // Entries are counted from 1 in the sentences, while the index itself is printed as stored.
    const Case cases[] = {
        {"extra delta", [](MorphTarget& r) { r.deltas.push_back({}); },
         "1 indices, 1 vertices and 2 deltas; the three lists must have the same length"},
        {"missing vertex", [](MorphTarget& r) { r.vertices.clear(); },
         "1 indices, 0 vertices and 1 deltas; the three lists must have the same length"},
        {"index at basept", [](MorphTarget& r) { r.indices[0] = 8; },
         "index 8 (entry 1) is not below basept 8"},
        {"negative index", [](MorphTarget& r) { r.indices[0] = -2; },
         "index -2 (entry 1) is negative"},
        {"basept 0", [](MorphTarget& r) { r.basept = 0; },
         "index 3 (entry 1) is not below basept 0"},
    };
    for (const Case& c : cases) {
        MorphTarget r = filledRecord();
        c.breakIt(r);
        EXPECT_EQ(invariantViolation(r), c.reason) << c.what;
    }
}

} // namespace
} // namespace kalvex
