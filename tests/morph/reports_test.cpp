/*
 * Pins the exact text of the reports on a loaded model, on a record list and on the selected
 * record, and the conversion of their line ends. Reports are compared as whole strings, so spacing
 * and each CRLF count.
 */
#include "morph/reports.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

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
    // The copy differs in name and has no deltas: the number before the slash follows deltas, the
    // one after it basept.
    doc.MTList[1].name = "blink";
    doc.MTList[1].deltas.clear();
    EXPECT_EQ(
        listReport(doc.MTList),
        "*** Load MTList ***\r\nNum MT: 2\r\nsmile: 1/8\r\n src <box.obj>\r\n"
        " tgt <box smile.obj>\r\nblink: 0/8\r\n src <box.obj>\r\n tgt <box smile.obj>\r\n\r\n");
    doc.selectedMT = 1;
    EXPECT_EQ(addedMTReport(doc),
              "*** Add MT ***\r\nblink: 0/8\r\n src <box.obj>\r\n tgt <box smile.obj>\r\n\r\n");
    // Two records make 1 the last valid selection; 2 gives an empty report instead of a read past
    // the end.
    doc.selectedMT = 2;
    EXPECT_EQ(addedMTReport(doc), "");
    // The CR between b and c has no LF after it and stays.
    EXPECT_EQ(withUnixLineEnds("a\r\nb\rc\r\n"), "a\nb\rc\n");
}

} // namespace
} // namespace kalvex
