/*
 * Checks the refusal of input that parses but holds nothing to work with: a model without
 * vertices, and a list whose records from a given position on are all empty.
 */
#include "formats/input_checks.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(InputChecks, ModelWithoutVerticesIsRefusedWithThePath) {
    CModel model;
    FileResult refused = checkModelUsable(model, "a/empty.obj");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, "a/empty.obj: no vertices");
    // One vertex is enough; no face is needed.
    model.positions.push_back({});
    EXPECT_TRUE(checkModelUsable(model, "a/one.obj"));
}

TEST(InputChecks, RecordsNeedABaseptAVertexOrADelta) {
    MorphTarget empty;
    reset(empty);
    // Each copy gets just one of the three kinds of content, so each kind is shown to be enough by
    // itself.
    MorphTarget withBasept = empty, withVertex = empty, withDelta = empty;
    withBasept.basept = 4;
    withVertex.vertices.push_back({});
    withDelta.deltas.push_back({});
    EXPECT_FALSE(hasRecordContent(empty));
    for (const MorphTarget& record : {withBasept, withVertex, withDelta})
        EXPECT_TRUE(hasRecordContent(record));

    EXPECT_FALSE(checkMorphTargetsUsable({}, 0, "none.lmt"));
    const FileResult refused = checkMorphTargetsUsable({empty, empty}, 0, "notes.lmt");
    EXPECT_EQ(refused.error, "notes.lmt: no morph-target data (no basept, no vertex, no delta)");
    // One record with content is enough for the whole list.
    EXPECT_TRUE(checkMorphTargetsUsable({empty, withDelta}, 0, "one.lmt"));
    // Only the records from `first` on came from the file.
    EXPECT_FALSE(checkMorphTargetsUsable({withDelta, empty}, 1, "notes.omt"));
    // A start of 3 in a list of one record leaves nothing to look at, which counts as empty and is
    // refused.
    EXPECT_FALSE(checkMorphTargetsUsable({withDelta}, 3, "past.omt"));
}

} // namespace
} // namespace kalvex
