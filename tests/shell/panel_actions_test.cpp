/*
 * Checks the functions behind the panel's controls: conversions between weights, trackbar
 * positions and edit text, and actions that change a WindowDocument. The conversions run as tables
 * of input and expected result, with NaN, infinity and overflow among the inputs. The actions run
 * on a small Doc whose numbers can be followed by hand, and a RecordingView counts the calls they
 * make on the view. Those counts tell an ignored call from one that did something.
 */
#include "model/mesh_preparation.h"
#include "shell/panel_actions.h"
#include "support/recorders.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kalvex {
namespace {

struct WeightPos {
    float weight;
    int position;
};

class TrackbarPos : public testing::TestWithParam<WeightPos> {};

// The scale has 20 steps of 0.05 and drops the fraction: 0.99 gives 19.8 and so 19, where rounding
// would give 20. Values outside 0 to 1 stop at the ends. NaN has to be caught before the
// conversion, since turning it into an integer is undefined in C++.
TEST_P(TrackbarPos, ClampsAndTruncates) {
    EXPECT_EQ(trackbarPosForWeight(GetParam().weight), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackbarPos,
                         testing::Values(WeightPos{0.57f, 11}, WeightPos{0.99f, 19},
                                         WeightPos{0.55f, 11}, WeightPos{1.0f, 20},
                                         WeightPos{2.0f, 20}, WeightPos{-1.0f, 0},
                                         WeightPos{-0.01f, 0}, WeightPos{0.0f, 0},
                                         WeightPos{std::numeric_limits<float>::quiet_NaN(), 0},
                                         WeightPos{std::numeric_limits<float>::infinity(), 20}));

TEST(WeightScale, TrackbarPositionsShowTwoDecimals) {
    // 11 steps of 0.05 make 0.55, the way back from the table above.
    EXPECT_EQ(weightText(weightForTrackbarPos(11)), "0.55");
    EXPECT_EQ(weightText(weightForTrackbarPos(20)), "1.00");
    EXPECT_EQ(weightText(0.0f), "0.00");
}

// One text with both of its readings, which may differ: "1e-400" is too small for a double and
// reads as 0, while the integer reading stops at the "e" and gives 1.
struct TextNumber {
    const char* text;
    double number;
    int32_t integer;
};

class EditText : public testing::TestWithParam<TextNumber> {};

// Leading blanks and a sign are accepted, reading stops at the first character that does not fit,
// and text without a number gives 0. Integers beyond 32 bits stop at the limits.
TEST_P(EditText, ReadsLikeTheCLibrary) {
    EXPECT_DOUBLE_EQ(numberFromText(GetParam().text), GetParam().number);
    EXPECT_EQ(integerFromText(GetParam().text), GetParam().integer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditText,
    testing::Values(TextNumber{"0.57", 0.57, 0}, TextNumber{"  -1", -1.0, -1},
                    TextNumber{"+2.5x", 2.5, 2}, TextNumber{"abc", 0.0, 0}, TextNumber{"", 0.0, 0},
                    TextNumber{"12abc", 12.0, 12}, TextNumber{"1e-400", 0.0, 1},
                    TextNumber{"--3", 0.0, 0}, TextNumber{"99999999999", 99999999999.0, 2147483647},
                    TextNumber{"-99999999999", -99999999999.0, -2147483647 - 1}));

TEST(EditText, HugeNumbersAreInfinite) {
    EXPECT_TRUE(std::isinf(numberFromText("1e999")));
}

// A model 1 of four points and a list of two records that lift point 2.
struct Doc {
    WindowDocument doc;
    RecordingView view;
    Doc() {
        CModel& m = doc.model1;
        m.name = "plane.obj";
        m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        Face face;
        face.positionIndices = {0, 1, 2, 3};
        face.cornerCount = 4;
        m.faces.push_back(face);
        computeFaceNormals(m);
        buildVertexLinks(m);
        computeSmoothNormals(m, false);
        doc.model2.assign(m);
        // Both records move point 2 by 1 along z, so the z of that point in model 2 equals the
        // weight in use. Their basept matches the four points of the model, and their stored
        // vertex equals its point 2.
        for (const char* name : {"first", "second"}) {
            MorphTarget record;
            record.name = name;
            record.basept = 4;
            record.indices = {2};
            record.vertices = {{1, 1, 0}};
            record.deltas = {{0, 0, 1}};
            // Runs after the deltas are filled in, because the maximum is taken from them.
            updateMaxDelta(record);
            doc.MTList.push_back(record);
        }
    }
};

TEST(PanelActions, SelectMTOnlyForAValidIndex) {
    Doc d;
    EXPECT_TRUE(selectMT(d.doc, d.view, 1));
    EXPECT_EQ(d.doc.selectedMT, 1);
    EXPECT_EQ(selectedMTName(d.doc), "second");
    EXPECT_FALSE(selectMT(d.doc, d.view, 2));
    EXPECT_FALSE(selectMT(d.doc, d.view, -1));
    EXPECT_EQ(d.doc.selectedMT, 1);
    // Three calls but one deletion: the refused indices 2 and -1 leave the view alone as well as
    // the selection.
    EXPECT_EQ(d.view.count("deleteDisplayLists"), 1);
}

TEST(PanelActions, ByPositionAppliesTheSelectedWeight) {
    Doc d;
    d.doc.MTList[0].weight = 0.5f;
    setByPosition(d.doc, d.view, 0, true);
    EXPECT_TRUE(d.doc.MTList[0].byPosition);
    // Point 2 starts at z 0, and 0.5 times the delta of 1 gives 0.5.
    EXPECT_FLOAT_EQ(d.doc.model2.positions[2].z, 0.5f);
    setByPosition(d.doc, d.view, 7, true); // no such record
    EXPECT_FALSE(d.doc.MTList[1].byPosition);
}

TEST(PanelActions, SelectedOnlyOffSumsEveryRecord) {
    Doc d;
    d.doc.MTList[1].weight = 0.25f;
    d.doc.MTList[0].weight = 0.5f;
    setSelectedOnly(d.doc, d.view, false);
    EXPECT_FALSE(d.doc.selectedOnly);
    // Both records count now: 0 + 0.5 + 0.25 = 0.75.
    EXPECT_FLOAT_EQ(d.doc.model2.positions[2].z, 0.75f);

    WindowDocument empty;
    RecordingView view;
    setSelectedOnly(empty, view, false);
    EXPECT_FALSE(empty.selectedOnly);
    // Without records the flag is still stored, but there is no shape to recompute and no redraw.
    EXPECT_EQ(view.count("redraw"), 0);
}

TEST(PanelActions, DeletingTheLastRecordCopiesModelOne) {
    Doc d;
    d.doc.selectedMT = 1;
    deleteSelectedMT(d.doc, d.view);
    ASSERT_EQ(d.doc.MTList.size(), 1u);
    EXPECT_EQ(d.doc.MTList[0].name, "first");
    // The deleted record was the last one, so the selection steps back to index 0 to stay valid.
    EXPECT_EQ(d.doc.selectedMT, 0);
    // Spoils model 2 on purpose, so that the equality below can only come from a fresh copy of
    // model 1.
    d.doc.model2.positions[0].x = 9;
    deleteSelectedMT(d.doc, d.view);
    EXPECT_TRUE(d.doc.MTList.empty());
    EXPECT_EQ(d.doc.model2.name, "MT_Applied");
    EXPECT_EQ(d.doc.model2.positions, d.doc.model1.positions);
    EXPECT_EQ(selectedMTName(d.doc), "");
    EXPECT_EQ(selectedWeight(d.doc), 0.0f);
    const int deletedBefore = d.view.count("deleteDisplayLists");
    deleteSelectedMT(d.doc, d.view); // nothing left: nothing happens
    EXPECT_EQ(d.view.count("deleteDisplayLists"), deletedBefore);
}

TEST(PanelActions, NegativeDistanceIsIgnored) {
    Doc d;
    setDistanceFactor(d.doc, d.view, 0.001f);
    EXPECT_FLOAT_EQ(d.doc.distanceFactor, 0.001f);
    setDistanceFactor(d.doc, d.view, -1.0f);
    // NaN fails every ordered comparison, so a plain "less than zero" check would let it through.
    // The old 0.001 must survive both calls.
    setDistanceFactor(d.doc, d.view, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(d.doc.distanceFactor, 0.001f);
    // Zero is the lowest value accepted.
    setDistanceFactor(d.doc, d.view, 0.0f);
    EXPECT_EQ(d.doc.distanceFactor, 0.0f);
}

} // namespace
} // namespace kalvex
