// The window's view as the shell's refresh interface.
#include "app/viewer_refresh.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

void expectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(ViewerRefresh, FollowsTheCentreOnlyInModeOne) {
    CViewer viewer;
    viewer.viewportWidth = 400;
    viewer.viewportHeight = 300;
    // The square runs from 2 to 4 in x and y, so its centre (3, 3, 0) cannot be mistaken for the
    // origin.
    viewer.doc.model1.positions = {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}};
    ViewerRefresh refresh(viewer);
    viewer.pivotMode = PivotMode::Origin;
    refresh.followModelCentre();
    expectNear(viewer.pivotModel, {0, 0, 0});
    viewer.pivotMode = PivotMode::ModelCentre;
    refresh.followModelCentre();
    expectNear(viewer.pivotModel, {3, 3, 0});
    // Changing the mode does not move the pivot by itself; reapplyPivotMode has to clear the (3,
    // 3, 0) left above.
    viewer.pivotMode = PivotMode::Origin;
    refresh.reapplyPivotMode();
    expectNear(viewer.pivotModel, {0, 0, 0});
    int redraws = 0;
    viewer.redrawRequest = [&] {
        ++redraws;
    };
    refresh.redraw();
    EXPECT_EQ(redraws, 1);
}

TEST(ViewerRefresh, KeepsClustersOnlyForTheRecomputedSmoothShading) {
    CViewer viewer;
    // Built once before the loop, so the answers below depend on the mode being read at the time
    // of the call.
    const ViewerRefresh refresh(viewer);
    // Naming std::pair in the first element gives the plain braced ones their type.
    for (auto [mode, clusters] : {std::pair{ShadingMode::Flat, false},
                                  {ShadingMode::SmoothRecomputed, true},
                                  {ShadingMode::SmoothFromFile, false}}) {
        viewer.shadingMode = mode;
        EXPECT_EQ(refresh.keepsClusters(), clusters) << static_cast<int>(mode);
    }
}

} // namespace
} // namespace kalvex
