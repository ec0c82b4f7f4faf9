// Normals in the glTF export: the file's normals made unit, smooth normals where a corner has
// none, and the NORMAL deltas of the morph targets.
#include "exchange/detail/gltf_mesh.h"
#include "exchange/gltf_export.h"
#include "gltf_test_support.h"
#include "model/mesh_preparation.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace kalvex {
namespace {

using test::loadGltf;
using test::makeModel;
using test::makeRecord;
using test::readVec3;

using GltfNormals = test::ScratchTest;

void expectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6) << what;
}

float length(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST_F(GltfNormals, ExportsNoNormalsWhenTheModelHasNone) {
    CModel model;
    makeModel(model, "plain.obj", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}}});
    ASSERT_TRUE(exportGltf(model, {makeRecord("r", model, {2}, {{0, 0, 1}})}, path("a.gltf"), {}));
    tinygltf::Model gltf = loadGltf(path("a.gltf"));
    const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
    EXPECT_EQ(primitive.attributes.count("NORMAL"), 0u);
    EXPECT_EQ(primitive.targets.at(0).count("NORMAL"), 0u);
}

TEST_F(GltfNormals, GivesACornerOfADegenerateFaceAUnitNormal) {
    // The second face has no area, so it has no smooth normal either; glTF wants unit normals.
    CModel model;
    makeModel(model, "flat.obj", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}},
              {{{0, 1, 2}, {}, {0, 0, 0}}, {{0, 1, 3}}}, {}, {{0, 0, 1}});
    ASSERT_TRUE(exportGltf(model, {makeRecord("r", model, {2}, {{0, 0, 1}})}, path("a.gltf"), {}));
    tinygltf::Model gltf = loadGltf(path("a.gltf"));
    const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
    const std::vector<Vector3> normals = readVec3(gltf, primitive.attributes.at("NORMAL"));
    ASSERT_EQ(normals.size(), 6u);
    for (size_t i = 3; i < 6; ++i)
        expectNear(normals[i], {0, 0, 1}, "vertex " + std::to_string(i));
    for (const Vector3& delta : readVec3(gltf, primitive.targets.at(0).at("NORMAL")))
        EXPECT_TRUE(std::isfinite(delta.x) && std::isfinite(delta.y) && std::isfinite(delta.z));
}

// Positions 0-2 form a triangle in the z = 0 plane facing +z; positions 3-5 a second one beside
// it. The record stands position 2 up, so the first triangle faces -y (or +y, by the winding).
struct Tilt {
    CModel model;
    MorphTarget record;
    Vector3 tilted; // unit normal of the first triangle after the move, as mesh preparation has it

    Tilt(std::vector<Vector3> normals, std::vector<int32_t> firstNormals,
         std::vector<int32_t> secondNormals) {
        makeModel(model, "tilt.obj",
                  {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                  {{{0, 1, 2}, {}, firstNormals}, {{3, 4, 5}, {}, secondNormals}}, {},
                  std::move(normals));
        record = makeRecord("tilt", model, {2}, {{0, -1, 1}});
        CModel moved;
        makeModel(moved, "moved", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{{0, 1, 2}}});
        computeFaceNormals(moved);
        tilted = moved.faceNormals.at(0);
    }
};

TEST_F(GltfNormals, MakesFileNormalsUnitAndFillsCornersWithoutOneWithTheSmoothNormal) {
    // Three triangles facing +z, -z and +x: the first with normals of length 2 and 0.5, the
    // second with none, the third with a zero and a NaN normal.
    CModel model;
    makeModel(model, "normals.obj",
              {{0, 0, 0},
               {1, 0, 0},
               {0, 1, 0},
               {5, 0, 0},
               {5, 1, 0},
               {6, 0, 0},
               {9, 0, 0},
               {9, 1, 0},
               {9, 0, 1}},
              {{{0, 1, 2}, {}, {0, 1, 0}}, {{3, 4, 5}}, {{6, 7, 8}, {}, {2, 3, 2}}}, {},
              {{0, 0, 2}, {0, 0, 0.5f}, {0, 0, 0}, {NAN, 0, 1}});
    CModel prepared;
    prepared.assign(model);
    computeFaceNormals(prepared);

    ASSERT_TRUE(exportGltf(model, {makeRecord("r", model, {0}, {{0, 0, 1}})}, path("a.glb"), {}));
    tinygltf::Model gltf = loadGltf(path("a.glb"));
    const std::vector<Vector3> normals =
        readVec3(gltf, gltf.meshes.at(0).primitives.at(0).attributes.at("NORMAL"));
    ASSERT_EQ(normals.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        const Vector3 expected = i < 3 ? Vector3{0, 0, 1} : prepared.faceNormals.at(i / 3);
        expectNear(normals[i], expected, "vertex " + std::to_string(i));
        EXPECT_NEAR(length(normals[i]), 1.0f, 1e-6) << i;
    }
    EXPECT_NEAR(std::abs(prepared.faceNormals[1].z), 1.0f, 1e-6);
    EXPECT_NEAR(std::abs(prepared.faceNormals[2].x), 1.0f, 1e-6);
}

TEST_F(GltfNormals, TurnsTheNormalsAsTheSmoothNormalsOfTheMorphedMeshTurn) {
    // Corner normals: +z where the file agrees with the surface, and a normal leaning 45 degrees
    // towards +x at position 1, as at a hard edge; the turn of the surface must keep the lean.
    const float h = std::sqrt(0.5f);
    Tilt tilt({{0, 0, 1}, {h, 0, h}}, {0, 1, 0}, {0, 0, 0});
    ASSERT_TRUE(exportGltf(tilt.model, {tilt.record}, path("a.gltf"), {}));
    tinygltf::Model gltf = loadGltf(path("a.gltf"));
    const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
    const std::vector<Vector3> base = readVec3(gltf, primitive.attributes.at("NORMAL"));
    const std::vector<Vector3> delta = readVec3(gltf, primitive.targets.at(0).at("NORMAL"));
    ASSERT_EQ(base.size(), 6u);
    ASSERT_EQ(delta.size(), 6u);

    // The turn takes +z to `tilted` about the x axis, so it keeps x and turns z into tilted.
    expectNear(test::plus(base[0], delta[0]), tilt.tilted, "vertex 0");
    expectNear(test::plus(base[2], delta[2]), tilt.tilted, "vertex 2");
    const Vector3 leaning = test::plus(base[1], delta[1]);
    expectNear(leaning, {h, h * tilt.tilted.y, h * tilt.tilted.z}, "vertex 1");
    EXPECT_NEAR(length(leaning), 1.0f, 1e-6);
    // The second triangle did not move.
    for (size_t i = 3; i < 6; ++i)
        expectNear(delta[i], {0, 0, 0}, "unmoved vertex " + std::to_string(i));
}

TEST_F(GltfNormals, MorphedNormalsAreThoseOfTheMovedMeshPreparedAfresh) {
    // A wavy 4 x 4 grid of quads without file normals, and a triangle apart that has one (so the
    // export writes normals). The record lifts two inner vertices: the smooth normals change at
    // them and at every vertex that shares a face with one.
    std::vector<Vector3> positions;
    std::vector<test::FaceSpec> faces;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i)
            positions.push_back({float(i), float(j), 0.3f * float((i * 7 + j * 3) % 5)});
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const int32_t a = j * 5 + i;
            faces.push_back({{a, a + 1, a + 6, a + 5}});
        }
    positions.insert(positions.end(), {{9, 0, 0}, {10, 0, 0}, {9, 1, 0}});
    faces.push_back({{25, 26, 27}, {}, {0, 0, 0}});
    CModel model;
    makeModel(model, "wavy.obj", positions, faces, {}, {{0, 0, 1}});
    const MorphTarget record = makeRecord("lift", model, {6, 12}, {{0, 0, 0.8f}, {0.2f, 0, 0.5f}});
    ASSERT_TRUE(exportGltf(model, {record}, path("a.gltf"), {}));

    CModel base;
    base.assign(model);
    computeFaceNormals(base);
    buildVertexLinks(base);
    computeSmoothNormals(base, false);
    const GltfMesh mesh = buildGltfMesh(base);
    CModel moved;
    moved.assign(base);
    moved.positions[6] = test::plus(moved.positions[6], record.deltas[0]);
    moved.positions[12] = test::plus(moved.positions[12], record.deltas[1]);
    computeFaceNormals(moved);
    buildVertexLinks(moved);
    computeSmoothNormals(moved, false);

    tinygltf::Model gltf = loadGltf(path("a.gltf"));
    const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
    const std::vector<Vector3> normals = readVec3(gltf, primitive.attributes.at("NORMAL"));
    const std::vector<Vector3> deltas = readVec3(gltf, primitive.targets.at(0).at("NORMAL"));
    ASSERT_EQ(normals.size(), mesh.vertices.size());
    ASSERT_EQ(deltas.size(), mesh.vertices.size());
    size_t turned = 0;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const GltfVertex& vertex = mesh.vertices[i];
        if (vertex.position >= 25)
            continue; // the triangle apart keeps its file normal
        const Vector3 expected = unitOrZero(cornerNormal(moved, vertex.face, vertex.corner));
        expectNear(test::plus(normals[i], deltas[i]), expected, "vertex " + std::to_string(i));
        if (length(deltas[i]) > 1e-3f)
            ++turned;
    }
    EXPECT_GT(turned, 2u) << "the neighbours of the lifted vertices turn too";
}

TEST_F(GltfNormals, EachRecordIsAppliedToTheUnmovedMeshAlone) {
    // A cube with a flat normal per face (three smoothing clusters at each corner): `a` moves a
    // corner, `b` its neighbour too, by position. Each record's targets are the same wherever it
    // stands in the list, as the export gives them for it alone.
    CModel cube;
    makeModel(cube, "cube.obj",
              {{-1, -1, -1},
               {1, -1, -1},
               {1, 1, -1},
               {-1, 1, -1},
               {-1, -1, 1},
               {1, -1, 1},
               {1, 1, 1},
               {-1, 1, 1}},
              {{{0, 3, 2, 1}, {}, {0, 0, 0, 0}},
               {{4, 5, 6, 7}, {}, {1, 1, 1, 1}},
               {{0, 1, 5, 4}, {}, {2, 2, 2, 2}},
               {{1, 2, 6, 5}, {}, {3, 3, 3, 3}},
               {{2, 3, 7, 6}, {}, {4, 4, 4, 4}},
               {{3, 0, 4, 7}, {}, {5, 5, 5, 5}}},
              {}, {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}});
    MorphTarget a = makeRecord("a", cube, {6}, {{0.5f, 0.2f, 0.7f}});
    MorphTarget b = makeRecord("b", cube, {5, 6}, {{0, -0.5f, 0.5f}, {-0.3f, 0, 0}});
    b.byPosition = true;
    auto targetsOf = [&](const MorphTargetList& list, const std::string& name) {
        EXPECT_TRUE(exportGltf(cube, list, path(name), {}));
        const tinygltf::Model gltf = loadGltf(path(name));
        std::vector<std::vector<Vector3>> targets;
        for (const auto& target : gltf.meshes.at(0).primitives.at(0).targets)
            for (const char* attribute : {"POSITION", "NORMAL"})
                targets.push_back(readVec3(gltf, target.at(attribute)));
        return targets;
    };
    const auto alone = targetsOf({a}, "a.gltf");
    const auto bAlone = targetsOf({b}, "b.gltf");
    const auto mixed = targetsOf({a, b, a, b}, "mixed.gltf");
    ASSERT_EQ(alone.size(), 2u);
    ASSERT_EQ(mixed.size(), 8u);
    for (size_t k = 0; k < 4; ++k)
        for (size_t attribute = 0; attribute < 2; ++attribute)
            EXPECT_EQ(mixed[2 * k + attribute], (k % 2 == 0 ? alone : bAlone)[attribute])
                << "record " << k << ", attribute " << attribute;
    // The normals turn where the corners moved.
    const auto& normalDelta = mixed[3];
    EXPECT_FALSE(std::all_of(normalDelta.begin(), normalDelta.end(),
                             [](const Vector3& d) { return d == Vector3{}; }));
}

} // namespace
} // namespace kalvex
