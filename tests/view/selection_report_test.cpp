// The information pane's line for what a right click picked.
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

class SelectionReport : public testing::Test {
protected:
    void SetUp() override {
        CModel& model = viewer.doc.model1;
        model.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5f, -1.25f, 2}};
        model.faces = {quad(), quad()};
        // Two groups of one face each, so a face's number within its group differs from its index
        // in the model: the face in "b" is 0 in the group and 1 in the model.
        model.findOrAddGroup("a")->faceIndices = {0};
        model.findOrAddGroup("b")->faceIndices = {1};
    }
    // Writes slot 0, which belongs to model 1. The names are set directly, so a test can also give
    // ones that point outside the model.
    std::string report(uint32_t kind, uint32_t group, uint32_t face, uint32_t corner) {
        viewer.doc.selection[0].names = {0, kind, group, face, corner, 0, 0, 0, 0, 0};
        return selectionReport(viewer);
    }
    CViewer viewer;
};

TEST_F(SelectionReport, EachKindAndTheEdgeBackToTheFirstCorner) {
    EXPECT_EQ(report(pickName(PickKind::Face), 1, 0, 0),
              "*sel Face: 0\r\n"); // position within the group
    EXPECT_EQ(report(pickName(PickKind::Line), 0, 0, 1), "*sel Line: 1-2\r\n");
    EXPECT_EQ(report(pickName(PickKind::Line), 0, 0, 3), "*sel Line: 3-0\r\n");
    EXPECT_EQ(report(pickName(PickKind::Point), 1, 0, 3),
              "*sel Point: 3 (0.500000, -1.250000, 2.000000)\r\n");
}

TEST_F(SelectionReport, NothingForNoSelectionOrNamesOutsideTheModel) {
    EXPECT_EQ(report(0, 0, 0, 0), "");
    EXPECT_EQ(report(1234, 0, 0, 0), "");
    // Each name in turn is one past the end: group 2 of two, face 1 of a group with one, corner 4
    // of a quad.
    EXPECT_EQ(report(pickName(PickKind::Face), 2, 0, 0), "");
    EXPECT_EQ(report(pickName(PickKind::Face), 0, 1, 0), "");
    EXPECT_EQ(report(pickName(PickKind::Point), 0, 0, 4), "");
    viewer.doc.currentSlot = Slot::Model2; // model 2 is empty
    // The record in slot 0 still names a valid face; the text is empty because the report follows
    // the current slot.
    EXPECT_EQ(report(pickName(PickKind::Face), 0, 0, 0), "");
}

} // namespace
} // namespace kalvex
