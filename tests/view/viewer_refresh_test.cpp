// What the view makes of an application's and a creation's outcome, and of a turn to the smooth
// shading after applications without it.
#include "model/mesh_preparation.h"
#include "support/view_recorder.h"
#include "view/scene.h"
#include "view/viewer_refresh.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kalvex {
namespace {

using CallRecorder = test::RecordingViewRefresh;

using Calls = std::vector<std::string>;

// The expected lists hold the whole sequence, so an extra, missing or reordered call fails the
// case. An evaluated outcome moves the view to the model's centre, and only `changed` adds the
// dropping of the display lists and then the redraw; `rebuilt` and `moves` add no further call.
TEST(FollowApplication, TheViewFollowsWhatChanged) {
    struct Case {
        ApplicationOutcome outcome;
        Calls expected;
    } cases[] = {
        {{}, {}}, // refused at the preconditions
        {{.evaluated = true}, {"followModelCentre"}},
        {{.evaluated = true, .changed = true},
         {"followModelCentre", "deleteDisplayLists", "redraw"}},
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
void loadPair(CViewer& viewer, const Vector3& moved) {
    for (CModel* model : {&viewer.model1, &viewer.model2}) {
        model->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        Face face;
        face.positionIndices = {0, 1, 2};
        face.cornerCount = 3;
        model->faces = {face};
    }
    viewer.model1.name = "base.obj";
    viewer.model2.name = "moved.obj";
    // The unmoved corner is (0, 1, 0), so `moved` = (0, 0, 0.5) puts it at (0, 1, 0.5), and a zero
    // `moved` leaves both models with equal positions.
    viewer.model2.positions[2] = {moved.x, 1 + moved.y, moved.z};
}

// In the moved case the first three calls are those of a changed application. The pivot mode and
// the last redraw follow in both cases, which is why the moved case redraws twice.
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
        CViewer viewer;
        loadPair(viewer, c.moved);
        // Both models get a selection so that the checks can tell clearing model 2's from clearing
        // both: slot 1 must end empty while slot 0 keeps its face.
        viewer.selection[1].names[1] = kPickPoint;
        viewer.selection[0].names[1] = kPickFace;
        CallRecorder view;
        showCreatedTarget(viewer, view, createMorphTarget(viewer, applicationOptionsFor(viewer)));
        EXPECT_EQ(view.calls, c.expected) << c.what;
        EXPECT_EQ(viewer.currentSlot, 1) << c.what;
        EXPECT_TRUE(viewer.selection[1].empty()) << c.what;
        EXPECT_EQ(viewer.selection[0].kind(), kPickFace) << c.what;
    }
}

// The viewer has no models loaded, so the outcome carries no record, and the slot, the selection
// and the view must all stay as they were.
TEST(ShowCreatedTarget, NothingWhenNoRecordWasMade) {
    CViewer viewer;
    viewer.selection[1].names[1] = kPickPoint;
    CallRecorder view;
    showCreatedTarget(viewer, view, createMorphTarget(viewer, applicationOptionsFor(viewer)));
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(viewer.currentSlot, 0);
    EXPECT_EQ(viewer.selection[1].kind(), kPickPoint);
}

TEST(SetShadingMode, TurningToSmoothShadingReclustersWhatFlatApplicationsMoved) {
    CViewer viewer;
    loadPair(viewer, {0, 0, 0.5f});
    for (CModel* model : {&viewer.model1, &viewer.model2}) {
        computeFaceNormals(*model);
        buildVertexLinks(*model);
        computeSmoothNormals(*model, false);
    }
    CModel prepared; // model 2 as loaded: the shape the record reproduces at weight 1
    prepared.assign(viewer.model2);
    // Under flat shading the application options leave `clusters` off, so the application below
    // moves the points without reclustering them.
    setShadingMode(viewer, ShadingMode::Flat);
    const CreationOutcome made = createMorphTarget(viewer, applicationOptionsFor(viewer));
    ASSERT_TRUE(made);
    ASSERT_TRUE(applyMorphTargets(viewer, 1.0f, applicationOptionsFor(viewer)));
    // Guards the last loop: if the clusters already matched here, that loop would pass even with a
    // mode change that did nothing.
    EXPECT_NE(viewer.model2.vertexLinks[0].clusters, prepared.vertexLinks[0].clusters);
    setShadingMode(viewer, ShadingMode::SmoothRecomputed);
    for (size_t v = 0; v < 3; ++v)
        EXPECT_EQ(viewer.model2.vertexLinks[v].clusters, prepared.vertexLinks[v].clusters) << v;
}

TEST(ApplicationOptionsFor, ClustersOnlyForTheRecomputedSmoothShading) {
    CViewer viewer;
    // The first element spells out std::pair because the list's type is deduced from it; the
    // braced elements after it convert to that type.
    for (auto [mode, clusters] : {std::pair{ShadingMode::Flat, false},
                                  {ShadingMode::SmoothRecomputed, true},
                                  {ShadingMode::SmoothFromFile, false}}) {
        // Set directly instead of through setShadingMode, so the options are tested against the
        // mode alone.
        viewer.shadingMode = mode;
        EXPECT_EQ(applicationOptionsFor(viewer).clusters, clusters) << static_cast<int>(mode);
        EXPECT_FALSE(applicationOptionsFor(viewer).rebuild);
        EXPECT_TRUE(applicationOptionsFor(viewer, true).rebuild);
    }
}

} // namespace
} // namespace kalvex
