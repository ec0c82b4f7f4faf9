// What the shell makes the view do after an application's and a creation's outcome.
#include "shell/view_refresh.h"
#include "support/view_recorder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kalvex {
namespace {

using CallRecorder = test::RecordingViewRefresh;

using Calls = std::vector<std::string>;

TEST(FollowApplication, TheViewFollowsWhatChanged) {
    struct Case {
        ApplicationOutcome outcome;
        Calls expected;
    } cases[] = {
        {{}, {}}, // refused at the preconditions
        {{.evaluated = true}, {"followModelCentre"}},
        // A step: what it moved is redrawn, not the whole model.
        {{.evaluated = true, .changed = true},
         {"followModelCentre", "followMovedVertices", "redraw"}},
        {{.evaluated = true, .rebuilt = true, .changed = true, .moves = 3},
         {"followModelCentre", "deleteDisplayLists", "redraw"}},
    };
    for (const Case& c : cases) {
        CallRecorder view;
        followApplication(view, c.outcome);
        EXPECT_EQ(view.calls, c.expected) << c.outcome.evaluated << c.outcome.changed;
    }
}

// Model 1 a triangle, model 2 the same with `moved` added to its last corner.
void loadPair(WindowDocument& doc, const Vector3& moved) {
    for (CModel* model : {&doc.model1, &doc.model2}) {
        model->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        Face face;
        face.positionIndices = {0, 1, 2};
        face.cornerCount = 3;
        model->faces = {face};
    }
    doc.model1.name = "base.obj";
    doc.model2.name = "moved.obj";
    doc.model2.positions[2] = {moved.x, 1 + moved.y, moved.z};
}

TEST(ShowCreatedTarget, ShowsModel2WithoutItsSelection) {
    struct Case {
        const char* what;
        Vector3 moved;
        Calls expected;
    } cases[] = {
        {"moved",
         {0, 0, 0.5f},
         {"followModelCentre", "deleteDisplayLists", "redraw", "reapplyPivotMode", "redraw"}},
        // A record without displacements is not applied: model 2 keeps its picture.
        {"unmoved", {0, 0, 0}, {"reapplyPivotMode", "redraw"}},
    };
    for (const Case& c : cases) {
        WindowDocument doc;
        loadPair(doc, c.moved);
        doc.selection[1].names[1] = pickName(PickKind::Point);
        doc.selection[0].names[1] = pickName(PickKind::Face);
        CallRecorder view;
        showCreatedTarget(doc, view, createMorphTarget(doc, applicationOptionsFor(view)));
        EXPECT_EQ(view.calls, c.expected) << c.what;
        EXPECT_EQ(doc.currentSlot, Slot::Model2) << c.what;
        EXPECT_TRUE(doc.selection[1].empty()) << c.what;
        EXPECT_EQ(doc.selection[0].kind(), PickKind::Face) << c.what;
    }
}

TEST(ShowCreatedTarget, NothingWhenNoRecordWasMade) {
    WindowDocument doc;
    doc.selection[1].names[1] = pickName(PickKind::Point);
    CallRecorder view;
    showCreatedTarget(doc, view, createMorphTarget(doc, applicationOptionsFor(view)));
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(doc.currentSlot, Slot::Model1);
    EXPECT_EQ(doc.selection[1].kind(), PickKind::Point);
}

} // namespace
} // namespace kalvex
