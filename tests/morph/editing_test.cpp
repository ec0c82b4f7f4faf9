// Mirror, split, combine and the list history.
#include "morph/application.h"
#include "morph/combine.h"
#include "morph/creation.h"
#include "morph/list_history.h"
#include "morph/list_session.h"
#include "morph/split.h"
#include "test_models.h"
#include "transfer/mirror.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

namespace kalvex {
namespace {

// A 5 x 3 grid in the plane z = 0, symmetric across x = 0, its vertices in an order that puts
// partners far apart: row by row, each row from x = 2 down to -2, the middle row reversed.
// Box edges 4, 2, 0: T = 2 x factor.
void symmetricGrid(CModel& model, float offsetOfVertex6 = 0.0f) {
    std::vector<Vector3> positions;
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 5; ++i) {
            // Row 0 holds vertices 0 to 4 at x = 2 to -2, row 1 holds 5 to 9 at x = -2 to 2, and
            // row 2 runs like row 0. So vertex 6 is (-1, 1) and vertex 8 is (1, 1), numbers the
            // tests below rely on.
            const int x = y == 1 ? i - 2 : 2 - i;
            positions.push_back({static_cast<float>(x), static_cast<float>(y), 0.0f});
        }
    positions[6].x += offsetOfVertex6; // (-1, 1), an inner vertex: the box stays as it is
    // Faces join vertices by index, not by nearness. Because the middle row is reversed, the first
    // face links (2, 0), (1, 0), (-1, 1) and (-2, 1). Neighbours within a row still share an edge,
    // which is what the surface reads along y = 1 need.
    std::vector<test::FaceSpec> faces;
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 4; ++i)
            faces.push_back({y * 5 + i, y * 5 + i + 1, (y + 1) * 5 + i + 1, (y + 1) * 5 + i});
    test::makeModel(model, "grid.obj", positions, faces);
}

// Builds a record by hand, in the order the moves are given and without sorting. Every index in
// moves must be a vertex of the model, since it is used to look up the rest position.
MorphTarget recordOn(const CModel& model, const std::vector<std::pair<int32_t, Vector3>>& moves,
                     const std::string& name) {
    MorphTarget record;
    record.name = name;
    record.source = model.name;
    record.target = "shape.obj";
    record.basept = static_cast<int32_t>(model.positions.size());
    for (const auto& [v, d] : moves) {
        record.indices.push_back(v);
        record.vertices.push_back(model.positions[static_cast<size_t>(v)]);
        record.deltas.push_back(d);
    }
    // Runs last because it depends on the deltas; whole-record comparisons such as the one after
    // mirroring twice include its result.
    updateMaxDelta(record);
    return record;
}

TEST(Mirror, OneSidedShapeMirroredTwiceGivesItBack) {
    CModel grid;
    symmetricGrid(grid);
    // Vertices 1 (1, 0) and 11 (1, 2) on the + side; their partners are 3 (-1, 0) and 13.
    const MorphTarget blink =
        recordOn(grid, {{1, {0.25f, -0.5f, 0.125f}}, {11, {-1, 0, 2}}}, "blink_L");
    MirrorResult once = mirrorMorphTarget(grid, blink, Axis::X, 0.0001f);
    EXPECT_EQ(once.withoutPartner, 0u);
    EXPECT_EQ(once.record.name, "blink_R");
    EXPECT_EQ(once.record.indices, (std::vector<int32_t>{3, 13}));
    // Reflection across x = 0 changes the sign of x alone; y and z are carried over as they are.
    EXPECT_EQ(once.record.deltas[0], (Vector3{-0.25f, -0.5f, 0.125f}));
    EXPECT_EQ(once.record.deltas[1], (Vector3{1, 0, 2}));
    EXPECT_EQ(once.record.vertices[0], grid.positions[3]);
    EXPECT_EQ(once.record.basept, 15);
    EXPECT_EQ(once.record.source, "grid.obj");
    EXPECT_EQ(once.record.target, "shape.obj");

    MirrorResult twice = mirrorMorphTarget(grid, once.record, Axis::X, 0.0001f);
    // Compares the whole record, so the name must swap back from blink_R to blink_L and the
    // indices must return to 1 and 11, not just the deltas.
    EXPECT_EQ(twice.record, blink);
}

TEST(Mirror, CentreLineVerticesAreTheirOwnPartners) {
    CModel grid;
    symmetricGrid(grid);
    // Vertex 7 is (0, 1): its reflection is itself, its displacement is reflected in place.
    const MorphTarget jaw = recordOn(grid, {{7, {0.5f, -1, 0}}, {2, {0, 0.75f, 0}}}, "jaw");
    MirrorResult mirrored = mirrorMorphTarget(grid, jaw, Axis::X, 0.0001f);
    EXPECT_EQ(mirrored.record.name, "jaw_mirror");
    // The moves went in as 7, then 2, but the mirrored record lists its vertices in ascending
    // order.
    EXPECT_EQ(mirrored.record.indices, (std::vector<int32_t>{2, 7}));
    EXPECT_EQ(mirrored.record.deltas[0], (Vector3{0, 0.75f, 0}));
    EXPECT_EQ(mirrored.record.deltas[1], (Vector3{-0.5f, -1, 0}));
    // Across y = 0 the grid has no partners but on its bottom row.
    MirrorResult acrossY = mirrorMorphTarget(grid, jaw, Axis::Y, 0.0001f);
    // The five vertices with y = 0 are their own reflections. The other ten reflect to y = -1 or
    // -2, too far below the grid for a partner or a surface read, so the move of vertex 7 is lost
    // and only that of vertex 2 remains, with y negated.
    EXPECT_EQ(acrossY.partners, 5u);
    EXPECT_EQ(acrossY.withoutPartner, 10u);
    EXPECT_EQ(acrossY.record.indices, (std::vector<int32_t>{2}));
    EXPECT_EQ(acrossY.record.deltas[0], (Vector3{0, -0.75f, 0}));
}

// One position of vertex 6 and what the mirror should make of it. When the offset exceeds T,
// partners falls by two, from 15 to 13, because vertices 6 and 8 lose each other.
struct PartnerCase {
    float offset;        // of vertex 6 along x; T = 0.02
    size_t partners;     // of 15
    float mirroredAlong; // of vertex 8's move, at vertex 6
};

class MirrorPartner : public testing::TestWithParam<PartnerCase> {};

// Vertex 8 (1, 1) moves; vertex 6 near (-1, 1) is its partner within the tolerance. Farther, 6
// takes the move at its reflection on the grid instead: on the edge from vertex 7 (0, 1) to 8.
TEST_P(MirrorPartner, IsFoundWithinTheToleranceElseTheSurfaceIsRead) {
    CModel grid;
    symmetricGrid(grid, GetParam().offset);
    ASSERT_FLOAT_EQ(matchTolerance(grid, 0.01f), 0.02f);
    const MorphTarget smile = recordOn(grid, {{8, {0.5f, 0.5f, 0}}}, "smile");
    MirrorResult mirrored = mirrorMorphTarget(grid, smile, Axis::X, 0.01f);
    EXPECT_EQ(mirrored.partners, GetParam().partners);
    EXPECT_EQ(mirrored.bySurface, 15 - GetParam().partners); // vertex 6 and vertex 8 itself
    EXPECT_EQ(mirrored.withoutPartner, 0u);
    // Vertex 8 reads the surface too, at (-1, 1), but the vertices around that point do not move.
    // Its displacement comes out as zero and it stays out of the record.
    ASSERT_EQ(mirrored.record.indices, (std::vector<int32_t>{6}));
    EXPECT_EQ(mirrored.record.vertices[0], grid.positions[6]);
    const float along = GetParam().mirroredAlong;
    // With offset 0.03, vertex 6 is at x = -0.97 and reflects to 0.97, where vertex 8 has a share
    // of 0.97 on the edge from 7. With offset -0.5 it reflects to 1.5, halfway between vertices 8
    // and 9, and gets half the move.
    EXPECT_NEAR(mirrored.record.deltas[0].x, -0.5f * along, 1e-6);
    EXPECT_NEAR(mirrored.record.deltas[0].y, 0.5f * along, 1e-6);
    EXPECT_EQ(mirrored.record.deltas[0].z, 0.0f);
    // A partner's move is copied, not interpolated, even when the partner lies 0.015 off, so the
    // result must match exactly and not merely within 1e-6.
    if (along == 1.0f) {
        EXPECT_EQ(mirrored.record.deltas[0], (Vector3{-0.5f, 0.5f, 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, MirrorPartner,
                         testing::Values(PartnerCase{0.0f, 15, 1}, PartnerCase{0.015f, 15, 1},
                                         PartnerCase{-0.015f, 15, 1}, PartnerCase{0.03f, 13, 0.97f},
                                         PartnerCase{-0.5f, 13, 0.5f}));

// The nearest vertex within the tolerance is the partner, not the first: of vertices 1 and 2
// near vertex 0's reflection, 2 is nearer; of 3 and 4, at the same place, the lower index.
TEST(Mirror, NearestPartnerWinsTiesToTheLowerIndex) {
    CModel model;
    test::makeModel(model, "pair.obj",
                    {{1, 0, 0},
                     {-1.0004f, 0, 0},
                     {-1.0001f, 0, 0},
                     {-1, 1, 0},
                     {-1, 1, 0},
                     {1, 1, 0},
                     {0, -1, 0}},
                    {{0, 5, 6}, {1, 2, 6}, {3, 4, 6}});
    // Guards the set-up: vertex 1 is 0.0004 from the reflection of vertex 0, so it has to be
    // within the tolerance for the choice between it and vertex 2 to be tested at all.
    ASSERT_GT(matchTolerance(model, 0.001f), 0.0004f);
    const MorphTarget a =
        recordOn(model, {{1, {0, 1, 0}}, {2, {0, 5, 0}}, {3, {0, 2, 0}}, {4, {0, 3, 0}}}, "a");
    MirrorResult mirrored = mirrorMorphTarget(model, a, Axis::X, 0.001f);
    // Partnership need not be mutual. Vertices 1 and 2 both find 0, and 3 and 4 both find 5, while
    // 0 finds only 2 and 5 finds only 3; vertex 6 is its own partner. That makes seven.
    EXPECT_EQ(mirrored.partners, 7u);
    // Vertices 1 to 4 take the moves of 0 and 5, which are zero, so they do not appear here.
    ASSERT_EQ(mirrored.record.indices, (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(mirrored.record.deltas[0], (Vector3{0, 5, 0}));
    EXPECT_EQ(mirrored.record.deltas[1], (Vector3{0, 2, 0}));
}

// A grid symmetric but for a jitter larger than the tolerance: no vertex has a partner, and each
// takes the move at its reflection on the surface. The move is linear, which the surface carries
// exactly, so the mirror is the reflected move. The border stays exact, so that every reflection
// lies on the grid (a reflection may also meet a jittered vertex within the tolerance).
TEST(Mirror, WithoutPartnersTheReflectedMoveIsReadOnTheSurface) {
    std::vector<Vector3> positions;
    uint32_t seed = 12345;
    // A fixed seed and wrapping unsigned arithmetic give the same grid on every run. The top 24
    // bits fit a float exactly and give a value from 0 up to 1, so each offset lies between -0.001
    // and 0.001, up to ten times the tolerance of 0.0001 used below.
    auto jitter = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.002f;
    };
    constexpr int kColumns = 21, kRows = 11;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            // The grid has 21 x 11 = 231 vertices, of which 60 are on the border and 171 inside.
            // The border ones keep exact partners.
            const bool border = i == 0 || j == 0 || i == kColumns - 1 || j == kRows - 1;
            positions.push_back({static_cast<float>(i - 10) / 10 + (border ? 0 : jitter()),
                                 static_cast<float>(j) / 10 + (border ? 0 : jitter()), 0});
        }
    std::vector<test::FaceSpec> faces;
    for (int j = 0; j + 1 < kRows; ++j)
        for (int i = 0; i + 1 < kColumns; ++i)
            faces.push_back({j * kColumns + i, j * kColumns + i + 1, (j + 1) * kColumns + i + 1,
                             (j + 1) * kColumns + i});
    CModel grid;
    test::makeModel(grid, "jittered.obj", positions, faces);
    auto move = [](const Vector3& p) {
        return Vector3{0.1f * p.x + 0.05f, 0.03f, 0.2f * p.y + 0.1f * p.x};
    };
    std::vector<std::pair<int32_t, Vector3>> moves;
    for (size_t v = 0; v < positions.size(); ++v)
        moves.push_back({static_cast<int32_t>(v), move(positions[v])});
    const MorphTarget record = recordOn(grid, moves, "shape");

    MirrorResult mirrored = mirrorMorphTarget(grid, record, Axis::X, 0.0001f);
    ASSERT_TRUE(mirrored.error.empty()) << mirrored.error;
    EXPECT_EQ(mirrored.partners + mirrored.bySurface, positions.size());
    // Not 171, because a few inner vertices may happen to land within the tolerance of a
    // reflection and be matched as partners.
    EXPECT_GT(mirrored.bySurface, 150u);
    EXPECT_EQ(mirrored.withoutPartner, 0u);
    // The move has a constant 0.03 along y, so no mirrored displacement is zero and every vertex
    // is in the record. That is why m below can serve as both the place in the record and the
    // vertex index.
    ASSERT_EQ(mirrored.record.indices.size(), positions.size());
    for (size_t m = 0; m < positions.size(); ++m) {
        const Vector3& p = positions[m];
        // The expected move is the one at the reflected point, with its own x then negated in the
        // comparison below.
        const Vector3 expected = move({-p.x, p.y, p.z});
        EXPECT_NEAR(mirrored.record.deltas[m].x, -expected.x, 5e-5) << m;
        EXPECT_NEAR(mirrored.record.deltas[m].y, expected.y, 5e-5) << m;
        EXPECT_NEAR(mirrored.record.deltas[m].z, expected.z, 5e-5) << m;
    }
    EXPECT_EQ(mirrorCountsLine(mirrored),
              "Mirror partners: " + std::to_string(mirrored.partners) +
                  ", by surface: " + std::to_string(mirrored.bySurface) + ", none: 0");

    // Beyond the largest distance nothing is read: across y = 0 only the bottom row is near.
    MirrorOptions acrossY;
    acrossY.axis = Axis::Y;
    MirrorResult far = mirrorMorphTarget(grid, record, acrossY);
    // The 21 bottom vertices lie exactly on y = 0. The next row reflects to about 0.1 below the
    // grid, already too far, so the other 210 vertices get nothing.
    EXPECT_EQ(far.partners + far.bySurface, static_cast<size_t>(kColumns));
    EXPECT_EQ(far.withoutPartner, positions.size() - kColumns);
}

struct NameCase {
    const char* name;
    const char* mirrored;
};

class MirroredName : public testing::TestWithParam<NameCase> {};

// A marker is a side word or a capital L or R set apart by a separator or the end of the name, or
// a capitalised Left or Right ending a name after a lower-case letter. Only the last one changes:
// L_blink_R becomes L_blink_L. A lone small l does not count, so Left_ear_l changes at its front.
// Without a marker, _mirror is appended.
TEST_P(MirroredName, SwapsTheLastSideMarker) {
    EXPECT_EQ(mirroredName(GetParam().name), GetParam().mirrored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MirroredName,
    testing::Values(NameCase{"blink_L", "blink_R"}, NameCase{"R_brow", "L_brow"},
                    NameCase{"brow.R", "brow.L"}, NameCase{"eye-Left", "eye-Right"},
                    NameCase{"Right eye", "Left eye"}, NameCase{"smile_left", "smile_right"},
                    NameCase{"cheek right puff", "cheek left puff"}, NameCase{"L", "R"},
                    NameCase{"blinkLeft", "blinkRight"}, NameCase{"mouthRight", "mouthLeft"},
                    NameCase{"目_左", "目_右"}, NameCase{"右目", "左目"},
                    NameCase{"L_blink_R", "L_blink_L"}, NameCase{"jawLeft_L", "jawLeft_R"},
                    NameCase{"左目_L", "左目_R"}, NameCase{"L_右", "L_左"},
                    NameCase{"Left_ear_l", "Right_ear_l"}, NameCase{"smile", "smile_mirror"},
                    NameCase{"Lip", "Lip_mirror"}, NameCase{"ALeft", "ALeft_mirror"},
                    NameCase{"blinkleft", "blinkleft_mirror"},
                    NameCase{"LeftEye", "LeftEye_mirror"}, NameCase{"", "_mirror"}));

// The value a six-decimal writer gives, in millionths.
long long written(float value) {
    // Large enough for any finite float: the biggest has 39 digits before the point, then the
    // point, six decimals, a sign and the terminator.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    double parsed = 0;
    std::sscanf(text, "%lf", &parsed);
    // Whole millionths let the sums below be compared as integers, with no rounding of their own.
    return std::llround(parsed * 1e6);
}

TEST(Split, TheTwoWrittenPartsAddUpToTheRecordExactly) {
    CModel grid;
    symmetricGrid(grid);
    // Band W = 0.5 x 4 = 2: vertices at x = -1 and 1 are its ends, 0 its middle.
    std::vector<std::pair<int32_t, Vector3>> moves;
    // Values that do not halve cleanly in six decimals. Vertex 2, on the centre line, gets
    // 0.000003 along z: two halves of 0.0000015 written separately would round alike and add up to
    // 2 or 4 millionths, never 3.
    const Vector3 awkward[] = {{0.123457f, -0.333333f, 1.0f / 3.0f},
                               {-2.718282f, 0.000001f, 7.5f},
                               {0.0078125f, -0.0078125f, 0.000003f}};
    for (int32_t v = 0; v < 15; ++v)
        moves.push_back({v, awkward[v % 3]});
    const MorphTarget smile = recordOn(grid, moves, "smile");
    SplitResult parts = splitMorphTarget(grid, smile, Axis::X, 0.5f);
    EXPECT_EQ(parts.left.name, "smile_L");
    EXPECT_EQ(parts.right.name, "smile_R");
    for (const MorphTarget* part : {&parts.left, &parts.right}) {
        EXPECT_EQ(part->basept, 15);
        EXPECT_EQ(part->source, "grid.obj");
        EXPECT_EQ(part->target, "shape.obj");
    }
    // A part leaves out the vertices it does not move, so a missing index stands for a zero
    // displacement.
    auto partAt = [](const MorphTarget& part, int32_t v) {
        for (size_t m = 0; m < part.indices.size(); ++m)
            if (part.indices[m] == v)
                return part.deltas[m];
        return Vector3{};
    };
    for (int32_t v = 0; v < 15; ++v) {
        const Vector3 d = smile.deltas[static_cast<size_t>(v)];
        const Vector3 l = partAt(parts.left, v), r = partAt(parts.right, v);
        const float x = grid.positions[static_cast<size_t>(v)].x;
        SCOPED_TRACE("vertex " + std::to_string(v));
        // The sum is checked on the written decimals, not on the floats, since those are what
        // someone reading both files back would add.
        EXPECT_EQ(written(l.x) + written(r.x), written(d.x));
        EXPECT_EQ(written(l.y) + written(r.y), written(d.y));
        EXPECT_EQ(written(l.z) + written(r.z), written(d.z));
        if (x >= 1.0f) { // the band's + end and beyond: all of it on the left
            EXPECT_EQ(r, Vector3{});
        }
        if (x <= -1.0f) {
            EXPECT_EQ(l, Vector3{});
        }
    }
}

// The first argument is the signed distance from the cut, the second the band width W. The
// expected values follow 3t² - 2t³ with t = x / W + 0.5 held between 0 and 1: for x = 0.5 and W =
// 2, t is 0.75 and the weight 1.6875 - 0.84375 = 0.84375.
TEST(Split, BandEndsAreExactlyZeroAndOne) {
    EXPECT_EQ(splitWeight(-1.0, 2.0), 0.0);
    EXPECT_EQ(splitWeight(1.0, 2.0), 1.0);
    EXPECT_EQ(splitWeight(-7.0, 2.0), 0.0);
    EXPECT_EQ(splitWeight(7.0, 2.0), 1.0);
    EXPECT_EQ(splitWeight(0.0, 2.0), 0.5);
    EXPECT_DOUBLE_EQ(splitWeight(0.5, 2.0), 0.84375); // t = 0.75
    // No band: a sharp cut, the centre line shared.
    EXPECT_EQ(splitWeight(1e-9, 0.0), 1.0);
    EXPECT_EQ(splitWeight(0.0, 0.0), 0.5);
    EXPECT_EQ(splitWeight(-1e-9, 0.0), 0.0);
    // An endless band has no ends to reach: x / W is zero for any finite x, so everything is
    // shared equally.
    EXPECT_EQ(splitWeight(-5.0, std::numeric_limits<double>::infinity()), 0.5);
}

TEST(Split, AOneSidedRecordLeavesTheOtherHalfEmpty) {
    CModel grid;
    symmetricGrid(grid);
    const MorphTarget blink = recordOn(grid, {{0, {0, -1, 0}}, {1, {0, -0.5f, 0}}}, "blink");
    // Width 0 cuts sharply at x = 0. Vertices 0 and 1, at x = 2 and x = 1, go whole to the left
    // part, which is the + side.
    SplitResult parts = splitMorphTarget(grid, blink, Axis::X, 0.0f);
    EXPECT_EQ(parts.left.indices, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(parts.right.indices.empty());
}

TEST(Combine, EqualsApplyThenCreate) {
    MorphDocument doc;
    symmetricGrid(doc.model1);
    doc.MTList.push_back(recordOn(doc.model1, {{1, {0.25f, 0, 0}}, {7, {0, 1, 0}}}, "a"));
    doc.MTList.push_back(recordOn(doc.model1, {{7, {0, -0.5f, 0.5f}}, {9, {1, 1, 1}}}, "b"));
    // The weights are powers of two, so the sums are exact and can be compared with ==. Vertex 7
    // gets 0.5 x (0, 1, 0) + 2 x (0, -0.5, 0.5) = (0, -0.5, 1).
    doc.MTList[0].weight = 0.5f;
    doc.MTList[1].weight = 2.0f;
    // The reference result comes the long way round: apply in one document, then load the
    // resulting positions as the target of another and create from the difference.
    MorphDocument applied;
    symmetricGrid(applied.model1);
    applied.MTList = doc.MTList;
    ASSERT_TRUE(applyEveryMorphTarget(applied));

    const MorphTarget mix = combineMorphTargets(doc, "Mix");
    MorphDocument created;
    symmetricGrid(created.model1);
    test::makeModel(created.model2, "applied.obj", applied.model2.positions, {});
    ASSERT_TRUE(createMorphTarget(created));
    const MorphTarget& expected = created.MTList[0];
    // Only the geometry is compared with the created record; the name and target differ by design,
    // as the checks after these show.
    EXPECT_EQ(mix.indices, expected.indices);
    EXPECT_EQ(mix.vertices, expected.vertices);
    EXPECT_EQ(mix.deltas, expected.deltas);
    EXPECT_EQ(mix.name, "Mix");
    EXPECT_EQ(mix.source, "grid.obj");
    EXPECT_EQ(mix.target, "Mix");
    EXPECT_EQ(mix.basept, 15);
}

TEST(Combine, OnModel1AloneGivesTheSameRecordAndKeepsTheBase) {
    for (const bool byPosition : {false, true}) {
        MorphDocument doc, lean;
        symmetricGrid(doc.model1);
        symmetricGrid(lean.model1);
        doc.MTList.push_back(recordOn(doc.model1, {{1, {0.25f, 0, 0}}, {7, {0, 1, 0}}}, "a"));
        doc.MTList.push_back(recordOn(doc.model1, {{7, {0, -0.5f, 0.5f}}, {9, {1, 1, 1}}}, "b"));
        doc.MTList[0].weight = 0.5f;
        doc.MTList[1].weight = 2.0f;
        for (MorphTarget& record : doc.MTList)
            record.byPosition = byPosition;
        // Copied before either combine runs, so the positionMap comparison at the end sees what
        // each call itself left in its list.
        lean.MTList = doc.MTList;
        const MorphTarget expected = combineMorphTargets(doc, "Mix");
        const MorphTarget mix = combineOnModel1(lean, "Mix");
        EXPECT_EQ(mix, expected) << byPosition;
        // Combining on model 1 alone must leave its positions exactly as they were, not merely
        // close, because doc.model1 is the untouched reference here.
        EXPECT_EQ(lean.model1.positions, doc.model1.positions) << byPosition;
        for (size_t k = 0; k < doc.MTList.size(); ++k)
            EXPECT_EQ(lean.MTList[k].positionMap, doc.MTList[k].positionMap) << byPosition;
    }
}

TEST(Combine, UniqueNamesCountOn) {
    MorphTargetList list(3);
    EXPECT_EQ(uniqueMorphTargetName(list, "Mix"), "Mix");
    list[0].name = "Mix";
    list[1].name = "Mix 2";
    EXPECT_EQ(uniqueMorphTargetName(list, "Mix"), "Mix 3");
    // The number is added to the whole wanted name. The 2 already in it is not read as a counter,
    // so the result is Mix 2 2 and not Mix 3.
    EXPECT_EQ(uniqueMorphTargetName(list, "Mix 2"), "Mix 2 2");
}

// Everything but the name keeps its default, so two such lists are equal exactly when their names
// agree in order.
MorphTargetList namedList(const std::vector<std::string>& names) {
    MorphTargetList list(names.size());
    for (size_t k = 0; k < names.size(); ++k)
        list[k].name.assign(names[k]);
    return list;
}

TEST(ListHistory, UndoAndRedoWalkTheStatesBothWays) {
    const std::vector<ListSnapshot> states = {
        {{}, 0}, {namedList({"a"}), 0}, {namedList({"a", "b"}), 1}, {namedList({"b", "a"}), 0}};
    ListHistory history;
    MorphTargetList list;
    int32_t selected = 0;
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.undo(list, selected));
    for (size_t k = 1; k < states.size(); ++k) {
        // record takes the state before the change, so it has to be called before list and
        // selected are overwritten.
        history.record(list, selected);
        list = states[k].list;
        selected = states[k].selected;
    }
    // The second round shows that walking back and forth does not use up the steps.
    for (int round = 0; round < 2; ++round) {
        // The test runs before the decrement, so k takes the values 2, 1, 0 for four states and
        // the unsigned counter is never used after wrapping.
        for (size_t k = states.size() - 1; k-- > 0;) {
            // undo also has to keep the state it is handed. The last state was never recorded, yet
            // the final redo below must bring it back.
            ASSERT_TRUE(history.undo(list, selected));
            EXPECT_EQ(list, states[k].list) << k;
            EXPECT_EQ(selected, states[k].selected) << k;
        }
        EXPECT_FALSE(history.canUndo());
        EXPECT_FALSE(history.undo(list, selected));
        for (size_t k = 1; k < states.size(); ++k) {
            ASSERT_TRUE(history.redo(list, selected));
            EXPECT_EQ(list, states[k].list) << k;
            EXPECT_EQ(selected, states[k].selected) << k;
        }
        EXPECT_FALSE(history.canRedo());
    }
    // A new change after an undo makes the redo steps void.
    history.undo(list, selected);
    history.record(list, selected);
    EXPECT_FALSE(history.canRedo());
    history.clear();
    EXPECT_FALSE(history.canUndo());
}

TEST(ListHistory, UndoAndRedoBringBackTheRevisionOfTheState) {
    ListHistory history;
    MorphTargetList list;
    int32_t selected = 0;
    const uint64_t start = history.revision();
    history.record(list, selected);
    const uint64_t first = history.revision();
    history.record(list, selected);
    const uint64_t second = history.revision();
    EXPECT_NE(first, start);
    EXPECT_NE(second, first);
    ASSERT_TRUE(history.undo(list, selected));
    EXPECT_EQ(history.revision(), first);
    ASSERT_TRUE(history.undo(list, selected));
    EXPECT_EQ(history.revision(), start);
    ASSERT_TRUE(history.redo(list, selected));
    EXPECT_EQ(history.revision(), first);
    history.record(list, selected); // a new branch: a number never seen before
    // The number of the dropped redo step must not come round again, or a different list would
    // pass for the one that number was remembered for.
    EXPECT_NE(history.revision(), second);
    EXPECT_NE(history.revision(), first);
}

TEST(ListHistory, KeepsTheNewestStepsOnly) {
    ListHistory history;
    MorphTargetList list;
    int32_t selected = 0;
    // The bound is inclusive, so this records one step more than the history holds.
    for (size_t k = 0; k <= ListHistory::kMaxSteps; ++k)
        history.record(namedList({std::to_string(k)}), 0);
    size_t undone = 0;
    while (history.undo(list, selected))
        ++undone;
    EXPECT_EQ(undone, ListHistory::kMaxSteps);
    EXPECT_EQ(list[0].name, "1"); // step 0 went first
}

// Each way the list changes, and what it leaves of the history and the saved point.
TEST(ListSession, EveryChangeMovesTheHistoryAndTheSavedPointAsItShould) {
    MorphDocument doc;
    ListSession session;
    const auto rename = [&](const char* name) {
        // The callback's return value tells the session whether anything changed; rename reports
        // true each time, so each call leaves a step.
        return session.edit(doc, [&] {
            doc.MTList[0].name = name;
            return true;
        });
    };
    // The steps from here on build on each other: every check depends on the history and saved
    // point left by the ones before it.
    session.replace(doc, namedList({"a", "b"}), "ab.lmt");
    EXPECT_FALSE(session.modified());
    EXPECT_EQ(session.fileName(), "ab.lmt");
    EXPECT_TRUE(session.canUndo()); // back to the empty list

    // A change that alters nothing leaves no step and no change.
    EXPECT_FALSE(session.edit(doc, [] { return false; }));
    EXPECT_FALSE(session.modified());
    EXPECT_TRUE(rename("c"));
    EXPECT_TRUE(session.modified());
    // Moves the saved point to the list c, b. The undo and redo checks further down are measured
    // against this state, no longer against the list first loaded.
    session.saved();
    EXPECT_FALSE(session.modified());
    EXPECT_EQ(session.fileName(), "ab.lmt"); // a single file keeps the list's name

    MorphTarget read;
    read.name = "read";
    // The list was unmodified before the append, and it counts as unmodified both after it and
    // again once it is undone.
    session.append(doc, read);
    EXPECT_EQ(doc.selectedMT, 2);
    EXPECT_FALSE(session.modified()); // the file holds what was added

    ASSERT_TRUE(session.undo(doc));
    EXPECT_EQ(doc.MTList, namedList({"c", "b"}));
    EXPECT_FALSE(session.modified()); // the list the file holds
    ASSERT_TRUE(session.undo(doc));
    EXPECT_EQ(doc.MTList, namedList({"a", "b"}));
    // Undoing past the saved point counts as a change even though this list was itself the saved
    // one earlier; only the latest saved point matters.
    EXPECT_TRUE(session.modified()); // another list than the one saved
    ASSERT_TRUE(session.redo(doc));
    EXPECT_EQ(doc.MTList, namedList({"c", "b"}));
    EXPECT_FALSE(session.modified());

    session.forgetHistory();
    EXPECT_FALSE(session.canUndo());
    EXPECT_FALSE(session.undo(doc));
    // An empty file name clears the old one, so ab.lmt no longer belongs to the list, and the
    // selection returns to the first record.
    session.replace(doc, namedList({"x"}), {}); // an import: no list file holds it
    EXPECT_EQ(session.fileName(), "");
    EXPECT_EQ(doc.selectedMT, 0);
}

} // namespace
} // namespace kalvex
