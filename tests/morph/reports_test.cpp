#include "morph/reports.h"
#include "view/picking.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

Face quad() {
    Face face;
    face.positionIndices = {0, 1, 2, 3};
    face.cornerCount = 4;
    return face;
}

TEST(Reports, LoadReportListsCountsAndNames) {
    CModel model;
    EXPECT_EQ(loadReport(model), "*** Load OBJ File ***\r\n<>\r\n Vertex: 0\r\n UV    : 0\r\n"
                                 " Face  : 0\r\nGroup: 0\r\nMaterial: 0\r\n\r\n");
    model.name = "box.obj";
    model.positions.resize(8);
    model.texCoords.resize(2);
    model.faces.resize(6);
    model.findOrAddGroup("body part");
    model.findOrAddGroup("(NoName)");
    model.findOrAddMaterial("red");
    EXPECT_EQ(loadReport(model),
              "*** Load OBJ File ***\r\n<box.obj>\r\n Vertex: 8\r\n UV    : 2\r\n"
              " Face  : 6\r\nGroup: 2\r\n  : body part\r\n  : (NoName)\r\n"
              "Material: 1\r\n  : red\r\n\r\n");
}

class SelectionReport : public testing::Test {
protected:
    void SetUp() override {
        CModel& model = doc.model1;
        model.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5f, -1.25f, 2}};
        model.faces = {quad(), quad()};
        model.findOrAddGroup("a")->faceIndices = {0};
        model.findOrAddGroup("b")->faceIndices = {1};
    }
    std::string report(uint32_t kind, uint32_t group, uint32_t face, uint32_t corner) {
        doc.selection[0].names = {0, kind, group, face, corner, 0, 0, 0, 0, 0};
        return selectionReport(doc);
    }
    CViewer doc;
};

TEST_F(SelectionReport, EachKindAndTheEdgeBackToTheFirstCorner) {
    EXPECT_EQ(report(kPickFace, 1, 0, 0), "*sel Face: 0\r\n"); // position within the group
    EXPECT_EQ(report(kPickLine, 0, 0, 1), "*sel Line: 1-2\r\n");
    EXPECT_EQ(report(kPickLine, 0, 0, 3), "*sel Line: 3-0\r\n");
    EXPECT_EQ(report(kPickPoint, 1, 0, 3), "*sel Point: 3 (0.500000, -1.250000, 2.000000)\r\n");
}

TEST_F(SelectionReport, NothingForNoSelectionOrNamesOutsideTheModel) {
    EXPECT_EQ(report(0, 0, 0, 0), "");
    EXPECT_EQ(report(1234, 0, 0, 0), "");
    EXPECT_EQ(report(kPickFace, 2, 0, 0), "");
    EXPECT_EQ(report(kPickFace, 0, 1, 0), "");
    EXPECT_EQ(report(kPickPoint, 0, 0, 4), "");
    doc.currentSlot = 1; // model 2 is empty
    EXPECT_EQ(report(kPickFace, 0, 0, 0), "");
}

TEST(Reports, ListAndAddedReports) {
    MorphDocument doc;
    EXPECT_EQ(listReport(doc.MTList), "*** Load MTList ***\r\nNum MT: 0\r\n\r\n");
    EXPECT_EQ(addedMTReport(doc), "");
    MorphTarget smile;
    smile.name = "smile";
    smile.source = "box.obj";
    smile.target = "box smile.obj";
    smile.basept = 8;
    smile.deltas.resize(1);
    doc.MTList = {smile, smile};
    doc.MTList[1].name = "blink";
    doc.MTList[1].deltas.clear();
    EXPECT_EQ(
        listReport(doc.MTList),
        "*** Load MTList ***\r\nNum MT: 2\r\nsmile: 1/8\r\n src <box.obj>\r\n"
        " tgt <box smile.obj>\r\nblink: 0/8\r\n src <box.obj>\r\n tgt <box smile.obj>\r\n\r\n");
    doc.selectedMT = 1;
    EXPECT_EQ(addedMTReport(doc),
              "*** Add MT ***\r\nblink: 0/8\r\n src <box.obj>\r\n tgt <box smile.obj>\r\n\r\n");
    doc.selectedMT = 2;
    EXPECT_EQ(addedMTReport(doc), "");
    EXPECT_EQ(withUnixLineEnds("a\r\nb\rc\r\n"), "a\nb\rc\n");
}

} // namespace
} // namespace kalvex
