// Normals in the glTF export: the file's normals made unit, smooth normals where a corner has
// none, and the NORMAL deltas of the morph targets.
#include "exchange/detail/gltf_mesh.h"
#include "exchange/gltf_export.h"
#include "gltf_test_support.h"
#include "model/mesh_preparation.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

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

// The vertices are numbered side by side in runs of faces; the numbering must be the one a single
// pass gives: each distinct position, texture coordinate and normal in the order in which the
// faces' corners first use it. A wrapped grid of two materials, large enough for several runs,
// with a texture seam where it closes, a normal seam along a crease, pentagons, and faces of two
// corners (left out).
TEST(GltfMesh, VerticesAreNumberedInTheOrderTheCornersFirstUseThem) {
    constexpr int32_t kAround = 90, kAlong = 110;
    CModel model;
    model.name = "wrapped.obj";
    model.findOrAddMaterial(kNoName);
    model.findOrAddMaterial("second");
    model.findOrAddGroup(kNoName);
    for (int32_t j = 0; j <= kAlong; ++j)
        for (int32_t i = 0; i < kAround; ++i) {
            const double angle = 2 * M_PI * i / kAround;
            model.positions.push_back({float(std::cos(angle)), float(std::sin(angle)), 0.1f * j});
        }
    for (int32_t j = 0; j <= kAlong; ++j)
        for (int32_t i = 0; i <= kAround; ++i) // column kAround: the seam's other side
            model.texCoords.push_back({float(i) / kAround, float(j) / kAlong, 0});
    model.normals = {{0, 0, 2}, {1, 0, 0}, {0, 1, 0}};
    auto position = [](int32_t i, int32_t j) {
        return j * kAround + i % kAround;
    };
    auto texCoord = [](int32_t i, int32_t j) {
        return j * (kAround + 1) + i;
    };
    for (int32_t j = 0; j < kAlong; ++j)
        for (int32_t i = 0; i < kAround; ++i) {
            Face face;
            const int32_t ring[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (const auto& corner : ring) {
                face.positionIndices.push_back(position(corner[0], corner[1]));
                face.texCoordIndices.push_back(texCoord(corner[0], corner[1]));
                face.normalIndices.push_back(j < kAlong / 2 ? 0 : 1 + (i % 2)); // a crease
            }
            if ((i + j) % 17 == 0) { // a pentagon: one corner again, off the middle of an edge
                face.positionIndices.insert(face.positionIndices.begin() + 2, position(i, j));
                face.texCoordIndices.insert(face.texCoordIndices.begin() + 2, texCoord(i, j));
                face.normalIndices.insert(face.normalIndices.begin() + 2, 2);
            }
            face.cornerCount = static_cast<int32_t>(face.positionIndices.size());
            face.materialIndex = j % 3 == 0 ? 1 : 0;
            model.groups[0]->faceIndices.push_back(static_cast<int32_t>(model.faces.size()));
            model.faces.push_back(face);
            if (i == j) { // a line: no surface
                Face line = face;
                for (auto* list :
                     {&line.positionIndices, &line.texCoordIndices, &line.normalIndices})
                    list->resize(2);
                line.cornerCount = 2;
                model.groups[0]->faceIndices.push_back(static_cast<int32_t>(model.faces.size()));
                model.faces.push_back(line);
            }
        }
    ASSERT_TRUE(checkModelTables(model));
    computeFaceNormals(model);
    buildVertexLinks(model);
    computeSmoothNormals(model, false);
    const GltfMesh mesh = buildGltfMesh(model);

    // One pass over the corners.
    struct Key {
        int32_t position, texCoord, normal;
        bool operator<(const Key& o) const {
            return std::tie(position, texCoord, normal) <
                   std::tie(o.position, o.texCoord, o.normal);
        }
    };
    std::map<Key, uint32_t> numbers;
    std::vector<Key> order;
    size_t triangleCorners[2] = {0, 0};
    for (const Face& face : model.faces) {
        if (face.positionIndices.size() < 3)
            continue;
        for (size_t c = 0; c < face.positionIndices.size(); ++c) {
            const Key key{face.positionIndices[c], face.texCoordIndices[c], face.normalIndices[c]};
            if (numbers.emplace(key, static_cast<uint32_t>(order.size())).second)
                order.push_back(key);
        }
        triangleCorners[face.materialIndex] += 3 * (face.positionIndices.size() - 2);
    }
    ASSERT_EQ(mesh.vertices.size(), order.size());
    EXPECT_GT(order.size(), model.positions.size()); // the seams split vertices
    for (size_t k = 0; k < order.size(); ++k) {
        const GltfVertex& vertex = mesh.vertices[k];
        ASSERT_EQ(vertex.position, order[k].position) << k;
        EXPECT_EQ(vertex.u, model.texCoords[static_cast<size_t>(order[k].texCoord)].x) << k;
        EXPECT_EQ(vertex.v, 1.0f - model.texCoords[static_cast<size_t>(order[k].texCoord)].y);
        EXPECT_EQ(vertex.normal, unitOrZero(model.normals[static_cast<size_t>(order[k].normal)]));
    }
    // Each face's triangles, in face order within their material, use that face's vertices.
    ASSERT_EQ(mesh.primitives.size(), 2u);
    size_t next[2] = {0, 0};
    for (const Face& face : model.faces) {
        const size_t corners = face.positionIndices.size();
        if (corners < 3)
            continue;
        std::vector<uint32_t> own;
        for (size_t c = 0; c < corners; ++c)
            own.push_back(numbers.at(
                {face.positionIndices[c], face.texCoordIndices[c], face.normalIndices[c]}));
        const auto m = static_cast<size_t>(face.materialIndex);
        const std::vector<uint32_t>& indices = mesh.primitives[m].indices;
        for (size_t t = 0; t < 3 * (corners - 2); ++t)
            ASSERT_NE(std::find(own.begin(), own.end(), indices.at(next[m]++)), own.end());
    }
    EXPECT_EQ(next[0], triangleCorners[0]);
    EXPECT_EQ(next[1], triangleCorners[1]);
    EXPECT_EQ(mesh.primitives[0].indices.size(), triangleCorners[0]);
}

} // namespace
} // namespace kalvex
