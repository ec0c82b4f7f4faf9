// The view's shading and the applications it asks for: a turn to the smooth shading after
// applications without it.
#include "model/mesh_preparation.h"
#include "morph/creation.h"
#include "view/scene.h"

#include <gtest/gtest.h>
#include <utility>

namespace kalvex {
namespace {

// Model 1 a triangle, model 2 the same with `moved` added to its last corner.
void loadPair(CViewer& viewer, const Vector3& moved) {
    for (CModel* model : {&viewer.doc.model1, &viewer.doc.model2}) {
        model->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        Face face;
        face.positionIndices = {0, 1, 2};
        face.cornerCount = 3;
        model->faces = {face};
    }
    viewer.doc.model1.name = "base.obj";
    viewer.doc.model2.name = "moved.obj";
    viewer.doc.model2.positions[2] = {moved.x, 1 + moved.y, moved.z};
}

TEST(SetShadingMode, TurningToSmoothShadingReclustersWhatFlatApplicationsMoved) {
    CViewer viewer;
    loadPair(viewer, {0, 0, 0.5f});
    for (CModel* model : {&viewer.doc.model1, &viewer.doc.model2}) {
        computeFaceNormals(*model);
        buildVertexLinks(*model);
        computeSmoothNormals(*model, false);
    }
    CModel prepared; // model 2 as loaded: the shape the record reproduces at weight 1
    prepared.assign(viewer.doc.model2);
    setShadingMode(viewer, ShadingMode::Flat);
    const CreationOutcome made = createMorphTarget(viewer.doc, applicationOptionsFor(viewer));
    ASSERT_TRUE(made);
    ASSERT_TRUE(applyMorphTargets(viewer.doc, 1.0f, applicationOptionsFor(viewer)));
    EXPECT_NE(viewer.doc.model2.vertexLinks[0].clusters, prepared.vertexLinks[0].clusters);
    setShadingMode(viewer, ShadingMode::SmoothRecomputed);
    for (size_t v = 0; v < 3; ++v)
        EXPECT_EQ(viewer.doc.model2.vertexLinks[v].clusters, prepared.vertexLinks[v].clusters) << v;
}

TEST(ApplicationOptionsFor, ClustersOnlyForTheRecomputedSmoothShading) {
    CViewer viewer;
    for (auto [mode, clusters] : {std::pair{ShadingMode::Flat, false},
                                  {ShadingMode::SmoothRecomputed, true},
                                  {ShadingMode::SmoothFromFile, false}}) {
        viewer.shadingMode = mode;
        EXPECT_EQ(applicationOptionsFor(viewer).clusters, clusters) << static_cast<int>(mode);
        EXPECT_FALSE(applicationOptionsFor(viewer).rebuild);
        EXPECT_TRUE(applicationOptionsFor(viewer, true).rebuild);
    }
}

} // namespace
} // namespace kalvex
