// The glTF export of in-memory models: vertex splitting, triangulation, materials, texture
// coordinates, morph-target displacements, weights, names and the refusals.
#include "exchange/gltf_export.h"
#include "gltf_test_support.h"
#include "model/mesh_preparation.h"
#include "morph/application.h"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <numbers>

namespace kalvex {
namespace {

using test::FaceSpec;
using test::loadGltf;
using test::makeModel;
using test::makeRecord;
using test::readIndices;
using test::readVec3;

using GltfExport = test::ScratchTest;
namespace fs = std::filesystem;

// A unit square of two triangles sharing an edge, in the z = 0 plane.
void makeSquare(CModel& model) {
    // Each position goes with the texture coordinate of the same number, so the square alone gives
    // four glTF vertices. The tests that need a split add a fifth coordinate and point some
    // corners at it.
    makeModel(model, "square.obj", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
              {{{0, 1, 2}, {0, 1, 2}}, {{0, 2, 3}, {0, 2, 3}}},
              {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
}

FileResult exportTo(const std::string& path, const CModel& model, const MorphTargetList& list,
                    GltfExportOptions options = {}) {
    return exportGltf(model, list, path, options);
}

TEST_F(GltfExport, SharesVerticesOfEqualCornersAndSplitsTheOthers) {
    CModel model;
    makeSquare(model);
    // A third face on the same positions 0, 2 and 3, but with other texture coordinates at
    // positions 0 and 3: those two become new vertices, position 2 is shared.
    model.texCoords.push_back({0.5f, 0.5f, 0});
    Face extra = model.faces[1];
    extra.texCoordIndices = {4, 2, 4};
    model.faces.push_back(extra);
    // Groups list their faces by number, so the added face 2 is entered to keep the model
    // consistent.
    model.groups[0]->faceIndices.push_back(2);

    // The record is there because an export without any morph target is refused; this test looks
    // at the base mesh only.
    ASSERT_TRUE(exportTo(path("a.gltf"), model, {makeRecord("up", model, {2}, {{0, 0, 1}})}));
    tinygltf::Model gltf = loadGltf(path("a.gltf"));
    ASSERT_EQ(gltf.meshes.size(), 1u);
    ASSERT_EQ(gltf.meshes[0].primitives.size(), 1u);
    const tinygltf::Primitive& primitive = gltf.meshes[0].primitives[0];
    EXPECT_EQ(readVec3(gltf, primitive.attributes.at("POSITION")).size(), 6u);
    // Vertices are numbered by first use. The first two faces take 0 to 3; in the third, position
    // 0 with coordinate 4 becomes vertex 4, position 2 is found again as vertex 2, and position 3
    // with coordinate 4 becomes vertex 5.
    EXPECT_EQ(readIndices(gltf, primitive.indices),
              (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 2, 5}));
}

TEST_F(GltfExport, TriangulatesFacesAsFansAndLeavesOutPointsAndLines) {
    CModel model;
    // A convex pentagon, a line and a point. The pentagon's 5 corners give 5 - 2 = 3 triangles,
    // all starting at corner 0; the other two have no surface and add no indices.
    makeModel(model, "fan.obj", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}},
              {{0, 1, 2, 3, 4}, {0, 1}, {2}});
    ASSERT_TRUE(exportTo(path("a.glb"), model, {makeRecord("r", model, {0}, {{1, 0, 0}})}));
    tinygltf::Model gltf = loadGltf(path("a.glb"));
    const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
    EXPECT_EQ(primitive.mode, TINYGLTF_MODE_TRIANGLES);
    EXPECT_EQ(readIndices(gltf, primitive.indices),
              (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    EXPECT_EQ(primitive.attributes.count("NORMAL"), 0u);
    // With no texture coordinate in the whole model the attribute is left out. Where only some
    // corners lack one it is written, and those corners are filled in, as a later test shows.
    EXPECT_EQ(primitive.attributes.count("TEXCOORD_0"), 0u);
}

// A concave face is cut inside itself: its triangles' areas add up to the polygon's (the fan's
// would overlap and add up to more). The dart (area 1.5) starts at a tip, the comb (area 11) at
// its corner.
TEST_F(GltfExport, CutsConcaveFacesIntoTrianglesThatCoverThemExactly) {
    CModel model;
    // The dart lies at z = 0 and the comb at z = 1, so z alone tells later which face a triangle
    // came from. The dart is a triangle of area 2 less a notch of 0.5; the comb is a 5 by 1 bar
    // with three teeth of 1 by 2, which makes 5 + 6 = 11.
    makeModel(model, "concave.obj",
              {{0, 0, 0},
               {1, 2, 0},
               {2, 0, 0},
               {1, 0.5f, 0},
               {0, 0, 1},
               {5, 0, 1},
               {5, 3, 1},
               {4, 3, 1},
               {4, 1, 1},
               {3, 1, 1},
               {3, 3, 1},
               {2, 3, 1},
               {2, 1, 1},
               {1, 1, 1},
               {1, 3, 1},
               {0, 3, 1}},
              {{0, 3, 2, 1}, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}});
    ASSERT_TRUE(exportTo(path("a.glb"), model, {makeRecord("r", model, {0}, {{1, 0, 0}})}));
    tinygltf::Model gltf = loadGltf(path("a.glb"));
    const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
    const std::vector<Vector3> positions = readVec3(gltf, primitive.attributes.at("POSITION"));
    const std::vector<uint32_t> indices = readIndices(gltf, primitive.indices);
    // A polygon of n corners always cuts into n - 2 triangles: 2 for the dart's 4 corners and 10
    // for the comb's 12.
    ASSERT_EQ(indices.size(), 3u * (2 + 10));
    double area[2] = {0, 0};
    for (size_t t = 0; t < indices.size(); t += 3) {
        const Vector3 &a = positions.at(indices[t]), &b = positions.at(indices[t + 1]),
                      &c = positions.at(indices[t + 2]);
        // Twice the signed area seen from +z. Both faces run counterclockwise, so a correct
        // triangle is positive; a fan cut across a notch would bring in a negative one.
        const double doubled = (static_cast<double>(b.x) - a.x) * (c.y - a.y) -
                               (static_cast<double>(b.y) - a.y) * (c.x - a.x);
        EXPECT_GT(doubled, 0) << "triangle " << t / 3 << " is reversed or outside its face";
        // Absolute values are summed on purpose. Signed areas cancel, so even an overlapping fan
        // would add up to the right total.
        area[a.z == 0 ? 0 : 1] += std::fabs(doubled) / 2;
    }
    EXPECT_NEAR(area[0], 1.5, 1e-6);
    EXPECT_NEAR(area[1], 11.0, 1e-6);
}

TEST_F(GltfExport, UsesShortIndicesOnlyBelowTheRestartValue) {
    // One fan face: as many glTF vertices as corners. 65535 vertices have indices up to 65534,
    // which fit an unsigned short; at 65536 the index 65535 would be the primitive restart value.
    for (const auto& [corners, componentType] :
         std::vector<std::pair<int32_t, int>>{{65535, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                                              {65536, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT}}) {
        std::vector<Vector3> positions;
        FaceSpec fan;
        for (int32_t i = 0; i < corners; ++i) {
            // Corners on a circle make a convex face, which is cut as a plain fan; its last
            // triangle then ends at the last corner, as the final check expects.
            const double angle = 2 * std::numbers::pi * i / corners;
            positions.push_back({float(std::cos(angle)), float(std::sin(angle)), 0});
            fan.v.push_back(i);
        }
        CModel model;
        makeModel(model, "disc.obj", positions, {fan});
        ASSERT_TRUE(exportTo(path("a.glb"), model, {makeRecord("r", model, {0}, {{0, 0, 1}})}));
        tinygltf::Model gltf = loadGltf(path("a.glb"));
        const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
        // The component type is read from the accessor itself, since readIndices hands back 32-bit
        // values for either type.
        const tinygltf::Accessor& indices =
            gltf.accessors.at(static_cast<size_t>(primitive.indices));
        EXPECT_EQ(indices.componentType, componentType) << corners;
        const std::vector<uint32_t> values = readIndices(gltf, primitive.indices);
        // 65535 corners give 65533 triangles and 65536 give 65534. The last index is one less than
        // the corner count, which is the very number that decides the type.
        ASSERT_EQ(values.size(), 3u * static_cast<size_t>(corners - 2)) << corners;
        EXPECT_EQ(values.back(), static_cast<uint32_t>(corners - 1)) << corners;
    }
}

TEST_F(GltfExport, FlipsVOfTextureCoordinatesAndFillsCornersWithoutOne) {
    CModel model;
    // The second face has no texture coordinates at all, while the first has three; the third of
    // these also carries a w of 0.3.
    makeModel(model, "uv.obj", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 5}, {6, 5, 5}, {6, 6, 5}},
              {{{0, 1, 2}, {0, 1, 2}}, {{3, 4, 5}}},
              {{0.25f, 0.75f, 0}, {1, 0, 0}, {0.5f, 1, 0.3f}});
    ASSERT_TRUE(exportTo(path("a.gltf"), model, {makeRecord("r", model, {0}, {{1, 0, 0}})}));
    tinygltf::Model gltf = loadGltf(path("a.gltf"));
    std::vector<float> uv =
        test::readFloats(gltf, gltf.meshes.at(0).primitives.at(0).attributes.at("TEXCOORD_0"), 2);
    // glTF counts v from the top, so v becomes 1 - v: 0.75 turns into 0.25, 0 into 1 and 1 into 0.
    // The w is dropped. The three corners without a coordinate get plain (0, 0), not a flipped (0,
    // 1).
    EXPECT_EQ(uv, (std::vector<float>{0.25f, 0.25f, 1, 1, 0.5f, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GltfExport, WritesOnePrimitivePerMaterialWithFacesAndItsDiffuseColour) {
    CModel model;
    // The last number of a face is its material. The first face uses the later material, so face
    // order and material order differ and the test can tell which one sorts the primitives.
    makeModel(model, "m.obj", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
              {{{0, 1, 2}, {}, {}, 2}, {{0, 2, 3}, {}, {}, 1}, {{0, 1, 3}, {}, {}, 2}});
    // Material 0, "(NoName)", has no face.
    const auto red = static_cast<size_t>(model.findOrAddMaterial("red"));
    const auto blue = static_cast<size_t>(model.findOrAddMaterial("blue"));
    // The faces above already refer to materials 1 and 2, so the names must land on exactly these
    // numbers.
    ASSERT_EQ(red, 1u);
    ASSERT_EQ(blue, 2u);
    model.materials[red].diffuse[0] = 1.0f;
    model.materials[blue].diffuse[2] = 1.5f; // beyond glTF's range
    model.materials[blue].diffuse[1] = -0.5f;
    ASSERT_TRUE(exportTo(path("a.gltf"), model, {makeRecord("r", model, {0}, {{1, 0, 0}})}));

    tinygltf::Model gltf = loadGltf(path("a.gltf"));
    const auto& primitives = gltf.meshes.at(0).primitives;
    ASSERT_EQ(primitives.size(), 2u);
    ASSERT_EQ(gltf.materials.size(), 2u);
    // Material order: red (index 1) before blue (index 2).
    EXPECT_EQ(gltf.materials[static_cast<size_t>(primitives[0].material)].name, "red");
    EXPECT_EQ(gltf.materials[static_cast<size_t>(primitives[1].material)].name, "blue");
    // The indices point into one vertex set shared by both primitives and numbered in face order
    // over the whole model. Numbered per primitive, this face would read 0, 1, 2.
    EXPECT_EQ(readIndices(gltf, primitives[0].indices), (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(readIndices(gltf, primitives[1].indices), (std::vector<uint32_t>{0, 1, 2, 0, 1, 3}));
    const auto& blueColour =
        gltf.materials[static_cast<size_t>(primitives[1].material)].pbrMetallicRoughness;
    // Green -0.5 is raised to 0 and blue 1.5 is cut to 1. Red was not set here and shows the
    // material's default of 0.8, written as a float literal because the stored value is a float
    // widened to double. Alpha is 1.
    EXPECT_EQ(blueColour.baseColorFactor, (std::vector<double>{0.8f, 0.0, 1.0, 1.0}));
    EXPECT_EQ(blueColour.metallicFactor, 0.0);
    // Every primitive carries the one target, on the shared attributes.
    for (const auto& primitive : primitives) {
        // Equal accessor numbers mean the vertex data is stored once, however many materials the
        // mesh has.
        EXPECT_EQ(primitive.attributes, primitives[0].attributes);
        EXPECT_EQ(primitive.targets, primitives[0].targets);
        EXPECT_EQ(primitive.targets.size(), 1u);
    }
}

TEST_F(GltfExport, GivesEveryVertexTheDisplacementOfItsPositionWithBounds) {
    CModel model;
    makeSquare(model);
    model.texCoords.push_back({0.5f, 0.5f, 0}); // a second vertex at position 2
    // The corners are now position 0 with coordinate 0, which is shared, then position 2 with
    // coordinate 4 and position 3 with coordinate 3. The last two are new pairs, so the vertex
    // count is 5.
    model.faces[1].texCoordIndices = {0, 4, 3};
    MorphTargetList list{makeRecord("lift", model, {1, 2}, {{0, 0, 0.5f}, {-0.25f, 0, 1}}),
                         makeRecord("push", model, {0}, {{0.125f, 0, 0}})};
    ASSERT_TRUE(exportTo(path("a.gltf"), model, list));

    tinygltf::Model gltf = loadGltf(path("a.gltf"));
    const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
    ASSERT_EQ(primitive.targets.size(), 2u);
    const std::vector<Vector3> base = readVec3(gltf, primitive.attributes.at("POSITION"));
    const std::vector<Vector3> lift = readVec3(gltf, primitive.targets[0].at("POSITION"));
    const std::vector<Vector3> push = readVec3(gltf, primitive.targets[1].at("POSITION"));
    ASSERT_EQ(base.size(), 5u); // positions 0 1 2 | 2 3
    // Vertices 2 and 3 both stand at position 2 and get the same displacement. If just one of them
    // moved, the surface would tear open along the texture seam.
    EXPECT_EQ(lift, (std::vector<Vector3>{
                        {0, 0, 0}, {0, 0, 0.5f}, {-0.25f, 0, 1}, {-0.25f, 0, 1}, {0, 0, 0}}));
    EXPECT_EQ(push,
              (std::vector<Vector3>{{0.125f, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    const tinygltf::Accessor& liftAccessor =
        gltf.accessors[static_cast<size_t>(primitive.targets[0].at("POSITION"))];
    // The bounds take in the zeros of the unmoved vertices: x runs from -0.25 to 0 although no
    // listed displacement has a positive x, and z runs from 0 to 1.
    EXPECT_EQ(liftAccessor.minValues, (std::vector<double>{-0.25, 0, 0}));
    EXPECT_EQ(liftAccessor.maxValues, (std::vector<double>{0, 0, 1}));
    const tinygltf::Accessor& baseAccessor =
        gltf.accessors[static_cast<size_t>(primitive.attributes.at("POSITION"))];
    EXPECT_EQ(baseAccessor.minValues, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(baseAccessor.maxValues, (std::vector<double>{1, 1, 0}));
}

TEST_F(GltfExport, WritesTargetNamesAndWeightsDefaultingToZero) {
    CModel model;
    makeSquare(model);
    MorphTargetList list{makeRecord("smile", model, {1}, {{0, 0, 1}}),
                         // "スマイル" in Shift-JIS, as a record read from a Japanese file
                         makeRecord("\x83\x58\x83\x7D\x83\x43\x83\x8B", model, {2}, {{0, 1, 0}})};
    ASSERT_TRUE(exportTo(path("zero.gltf"), model, list));
    GltfExportOptions options;
    // A weight outside 0 to 1 is passed on as it is, not clamped; without any given, each target
    // gets 0.
    options.weights = {0.5f, -2.0f};
    ASSERT_TRUE(exportTo(path("set.gltf"), model, list, options));

    // JSON text is UTF-8, so the Shift-JIS name must have been converted on export for this
    // comparison to hold.
    auto json = nlohmann::json::parse(test::slurp(path("zero.gltf")));
    EXPECT_EQ(json["meshes"][0]["weights"], nlohmann::json::parse("[0.0, 0.0]"));
    EXPECT_EQ(json["meshes"][0]["extras"]["targetNames"],
              nlohmann::json::parse(R"(["smile", "スマイル"])"));
    json = nlohmann::json::parse(test::slurp(path("set.gltf")));
    EXPECT_EQ(json["meshes"][0]["weights"], nlohmann::json::parse("[0.5, -2.0]"));
}

TEST_F(GltfExport, MatchesRecordsByPositionOnAnotherNumbering) {
    CModel model;
    makeSquare(model);
    // Made on the same square numbered backwards: its vertex 3 is our 0, its 1 our 2.
    CModel other;
    // The record keeps the positions of its vertices on this mesh, and those are what the match by
    // position uses.
    makeModel(other, "reversed.obj", {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {{{0, 1, 2}}});
    MorphTarget record = makeRecord("r", other, {1, 3}, {{0, 0, 2}, {0, 0, 3}});
    record.basept = 99; // by index it would not apply at all

    GltfExportOptions options;
    options.byPosition = true;
    ASSERT_TRUE(exportTo(path("all.gltf"), model, {record}, options));
    record.byPosition = true; // the record's own switch has the same effect
    // No options are given this time, so only the record asks for the match by position.
    ASSERT_TRUE(exportTo(path("own.gltf"), model, {record}));

    for (const char* name : {"all.gltf", "own.gltf"}) {
        tinygltf::Model gltf = loadGltf(path(name));
        const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
        // The record's vertex 1 stands at (1, 1, 0), our position 2, and brings the displacement
        // of 2. Its vertex 3 stands at the origin, our position 0, and brings the 3. By index they
        // would have landed on 1 and 3.
        EXPECT_EQ(readVec3(gltf, primitive.targets.at(0).at("POSITION")),
                  (std::vector<Vector3>{{0, 0, 3}, {0, 0, 0}, {0, 0, 2}, {0, 0, 0}}))
            << name;
    }
}

TEST_F(GltfExport, AgreesWithTheApplicationAtAnyWeight) {
    CModel model;
    // Numbered so that the glTF vertices come in position order.
    makeModel(model, "grid.obj",
              {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
              {{{0, 1, 2, 3}}, {{1, 4, 5, 2}}});
    // Both records move vertex 2, so the test covers sums of targets as well as single ones. At
    // weight 0.5 its x is 1 + 0.5 * -1 + 0.5 * 0.3 = 0.65.
    MorphTargetList list{makeRecord("a", model, {1, 2}, {{0.1f, 0.2f, 0.3f}, {-1, 0, 0.7f}}),
                         makeRecord("b", model, {2, 5}, {{0.3f, 0.3f, 0.3f}, {0, 0, -0.01f}})};
    ASSERT_TRUE(exportTo(path("a.glb"), model, list));
    tinygltf::Model gltf = loadGltf(path("a.glb"));
    const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
    const std::vector<Vector3> base = readVec3(gltf, primitive.attributes.at("POSITION"));
    const std::vector<Vector3> a = readVec3(gltf, primitive.targets.at(0).at("POSITION"));
    const std::vector<Vector3> b = readVec3(gltf, primitive.targets.at(1).at("POSITION"));
    ASSERT_EQ(base.size(), 6u);
    // The comparison further down uses the same i for glTF vertices and model positions, so their
    // order has to agree first.
    for (size_t i = 0; i < base.size(); ++i)
        ASSERT_EQ(base[i], model.positions[i]) << i;

    // The weights include a negative one and one above 1, where both sides must extrapolate the
    // same way.
    for (float weight : {1.0f, 0.5f, -0.5f, 2.0f}) {
        // A new document for each weight, so nothing from an earlier application carries over.
        MorphDocument doc;
        doc.model1.assign(model);
        doc.MTList = list;
        doc.MTList[1].weight = weight;
        doc.selectedOnly = false;
        doc.rebuildApplied = true;
        ASSERT_TRUE(applyMorphTargets(doc, weight));
        for (size_t i = 0; i < base.size(); ++i) {
            // What a glTF viewer computes: the base position plus each target's displacement times
            // its weight.
            Vector3 expected = test::plus(test::plus(base[i], a[i], weight), b[i], weight);
            const Vector3& applied = doc.model2.positions[i];
            // Nearly equal rather than equal, since the two sides may add the same terms in
            // another order and round differently.
            EXPECT_NEAR(expected.x, applied.x, 1e-6) << "weight " << weight << " vertex " << i;
            EXPECT_NEAR(expected.y, applied.y, 1e-6) << "weight " << weight << " vertex " << i;
            EXPECT_NEAR(expected.z, applied.z, 1e-6) << "weight " << weight << " vertex " << i;
        }
    }
}

// One record that must be refused, with the options it is exported under; `reason` is a piece of
// the error text that has to appear.
struct Refusal {
    const char* what;
    MorphTarget record;
    GltfExportOptions options;
    const char* reason;
};

TEST_F(GltfExport, RefusesARecordThatWouldMoveNothingAndKeepsTheOldFile) {
    CModel model;
    makeSquare(model);
    MorphTarget otherMesh = makeRecord("other", model, {1}, {{0, 0, 1}});
    // By index a record fits only if its vertex count equals the model's; here 5 stands against
    // the square's 4.
    otherMesh.basept = 5;
    MorphTarget far = makeRecord("far", model, {1}, {{0, 0, 1}});
    // The record's stored position is moved to a place where the square has no vertex. Its count
    // still fits, so only the match by position fails.
    far.vertices[0] = {7, 7, 7};
    GltfExportOptions byPosition;
    byPosition.byPosition = true;
    const std::vector<Refusal> cases = {
        {"other vertex count",
         otherMesh,
         {},
         "morph target 2 \"other\" was made on a mesh of 5 vertices but square.obj has 4"},
        {"no match by position", far, byPosition,
         "morph target 2 \"far\" matches no vertex of square.obj by position"},
    };
    const std::string kept = path("keep.gltf");
    // An older file is already in place: a refused export must leave its content untouched and not
    // truncate it first.
    test::spit(kept, "the old file");
    for (const Refusal& c : cases) {
        // The faulty record comes second, after a good one. That shows that one bad record refuses
        // the whole export, and that messages count records from 1.
        MorphTargetList list{makeRecord("good", model, {0}, {{1, 0, 0}}), c.record};
        FileResult result = exportTo(kept, model, list, c.options);
        EXPECT_FALSE(result) << c.what;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
        EXPECT_EQ(test::slurp(kept), "the old file") << c.what;
    }
    // The folder may hold exactly one entry, the old file itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "a temporary file was left behind";
}

TEST_F(GltfExport, KeepsARecordWithoutDisplacementsAsATargetThatMovesNothing) {
    // Animations address targets by index: the zero target keeps the others in their places.
    CModel model;
    makeSquare(model);
    const MorphTargetList list{makeRecord("up", model, {0}, {{0, 0, 1}}),
                               makeRecord("rest", model, {}, {}),
                               makeRecord("right", model, {2}, {{1, 0, 0}})};
    FileResult result = exportTo(path("a.gltf"), model, list);
    ASSERT_TRUE(result) << result.error;
    // A record that lists no vertices is a warning, whereas one that lists vertices but matches
    // none is an error.
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0], "morph target 2 \"rest\" has no displacements; it is "
                                  "exported as a target that moves nothing");
    tinygltf::Model gltf = loadGltf(path("a.gltf"));
    const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
    ASSERT_EQ(primitive.targets.size(), 3u);
    for (const Vector3& d : readVec3(gltf, primitive.targets[1].at("POSITION")))
        EXPECT_TRUE(d.x == 0 && d.y == 0 && d.z == 0);
    // The third target still carries the third record. Dropping the zero target would have moved
    // it to index 1.
    EXPECT_EQ(readVec3(gltf, primitive.targets[2].at("POSITION"))[2], (Vector3{1, 0, 0}));
    EXPECT_EQ(gltf.meshes[0].extras.Get("targetNames").ArrayLen(), 3u);
}

TEST_F(GltfExport, TargetsAreSparseWhereThatIsSmallerUnlessDense) {
    // One fan of 300 corners: 300 glTF vertices, indices of the sparse parts in unsigned short.
    std::vector<Vector3> positions;
    // More than 256 vertices on purpose: vertex 299 does not fit into a byte, so the sparse
    // indices have to be unsigned shorts.
    FaceSpec fan;
    for (int32_t i = 0; i < 300; ++i) {
        const double angle = 2 * std::numbers::pi * i / 300;
        positions.push_back({float(std::cos(angle)), float(std::sin(angle)), 0});
        fan.v.push_back(i);
    }
    CModel model;
    makeModel(model, "disc.obj", positions, {fan});
    std::vector<int32_t> all(300);
    std::vector<Vector3> up(300, {0, 0, 1});
    for (int32_t i = 0; i < 300; ++i)
        all[static_cast<size_t>(i)] = i;
    // A dense target takes 300 * 12 = 3600 bytes. Sparse storage takes 2 + 12 bytes per moved
    // vertex: 28 for blink, which wins, but 4200 for lift, which loses. rest moves nothing and
    // needs no data at all.
    const MorphTargetList list{makeRecord("blink", model, {7, 299}, {{0, -0.5f, 0}, {0, 0, 2}}),
                               makeRecord("lift", model, all, up),
                               makeRecord("rest", model, {}, {})};
    GltfExportOptions dense;
    dense.dense = true;
    ASSERT_TRUE(exportTo(path("sparse.glb"), model, list));
    ASSERT_TRUE(exportTo(path("dense.glb"), model, list, dense));
    const tinygltf::Model sparseFile = loadGltf(path("sparse.glb"));
    const tinygltf::Model denseFile = loadGltf(path("dense.glb"));
    const auto& sparseTargets = sparseFile.meshes.at(0).primitives.at(0).targets;
    const auto& denseTargets = denseFile.meshes.at(0).primitives.at(0).targets;
    ASSERT_EQ(sparseTargets.size(), 3u);
    struct Layout {
        bool sparse;
        int sparseCount;
        bool hasView;
    };
    // In the order blink, lift, rest. rest is neither sparse nor backed by a buffer view; glTF
    // reads such an accessor as all zeros.
    const std::vector<Layout> expected = {{true, 2, false}, {false, 0, true}, {false, 0, false}};
    for (size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE(list[t].name);
        const tinygltf::Accessor& accessor =
            sparseFile.accessors.at(static_cast<size_t>(sparseTargets[t].at("POSITION")));
        EXPECT_EQ(accessor.sparse.isSparse, expected[t].sparse);
        if (expected[t].sparse) {
            EXPECT_EQ(accessor.sparse.count, expected[t].sparseCount);
            EXPECT_EQ(accessor.sparse.indices.componentType,
                      TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
        }
        // blink has no view of its own either: a sparse accessor without one starts from zeros and
        // replaces just the listed vertices.
        EXPECT_EQ(accessor.bufferView >= 0, expected[t].hasView);
        const tinygltf::Accessor& packed =
            denseFile.accessors.at(static_cast<size_t>(denseTargets[t].at("POSITION")));
        // With the dense option each target is written out in full, even the one that is all
        // zeros.
        EXPECT_FALSE(packed.sparse.isSparse);
        EXPECT_GE(packed.bufferView, 0);
        // The same values and bounds either way.
        EXPECT_EQ(readVec3(sparseFile, sparseTargets[t].at("POSITION")),
                  readVec3(denseFile, denseTargets[t].at("POSITION")));
        EXPECT_EQ(accessor.minValues, packed.minValues);
        EXPECT_EQ(accessor.maxValues, packed.maxValues);
    }
    // The last vertex is checked by value, since it is the one whose number needs the wider index
    // type.
    EXPECT_EQ(readVec3(sparseFile, sparseTargets[0].at("POSITION"))[299], (Vector3{0, 0, 2}));
    EXPECT_LT(fs::file_size(path("sparse.glb")), fs::file_size(path("dense.glb")));
}

TEST_F(GltfExport, RefusesWhatGltfCannotHold) {
    CModel model;
    makeSquare(model);
    const MorphTargetList one{makeRecord("r", model, {0}, {{1, 0, 0}})};
    GltfExportOptions twoWeights;
    // Weights must match the records one to one, and there is one record.
    twoWeights.weights = {1, 2};
    GltfExportOptions nanWeight;
    nanWeight.weights = {NAN};

    CModel infinite;
    makeSquare(infinite);
    // Position 3 is reported as vertex 4, because messages count from 1 as OBJ files do.
    infinite.positions[3].y = INFINITY;
    CModel badIndex;
    makeSquare(badIndex);
    // The square has positions 0 to 3, so 4 is the first index outside. faces[1] is reported as
    // face 2.
    badIndex.faces[1].positionIndices[2] = 4;
    CModel lines;
    makeModel(lines, "lines.obj", {{0, 0, 0}, {1, 0, 0}}, {{{0, 1}}});

    // The model is held by reference, so the models must be built before the table and outlive it.
    struct Case {
        const char* what;
        const CModel& model;
        MorphTargetList list;
        GltfExportOptions options;
        std::string path;
        const char* reason;
    };
    // Each case breaks one thing and leaves the rest valid, so the expected reason is the only one
    // that can apply. The missing folder fails at the file system instead of in a check of the
    // data.
    const std::vector<Case> cases = {
        {"no records", model, {}, {}, "a.gltf", "no morph target"},
        {"weight count", model, one, twoWeights, "a.gltf", "2 weights for 1 morph targets"},
        {"NaN weight", model, one, nanWeight, "a.gltf", "weight of morph target 1"},
        {"infinite position", infinite, one, {}, "a.gltf", "vertex 4 of square.obj"},
        {"index outside", badIndex, one, {}, "a.gltf", "face 2 of square.obj has a position"},
        {"no surface",
         lines,
         {makeRecord("r", lines, {0}, {{1, 0, 0}})},
         {},
         "a.gltf",
         "no face of three or more corners"},
        {"extension", model, one, {}, "a.obj", "not a glTF file name"},
        {"missing folder", model, one, {}, "no/such/folder/a.gltf", "cannot create"},
    };
    for (const Case& c : cases) {
        FileResult result = exportGltf(c.model, c.list, path(c.path), c.options);
        EXPECT_FALSE(result) << c.what;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
    }
    // No refused export may leave an output or a temporary file behind.
    EXPECT_TRUE(fs::is_empty(dir));
}

// A large model's faces are checked in ranges side by side: the first faulty face is named.
TEST_F(GltfExport, NamesTheFirstFaultyFaceOfALargeModel) {
    CModel model;
    makeSquare(model);
    const MorphTargetList one{makeRecord("r", model, {0}, {{1, 0, 0}})};
    // 300000 copies of one valid face, enough to spread over several ranges.
    model.faces.assign(300000, model.faces[0]);
    model.faces[250000].positionIndices[1] = 9;
    // Three faults of different kinds, far apart: this material number is the lowest in face
    // order, before the position index at 250000 and the corner count at 299999, which does not
    // fit the face's three corners.
    model.faces[170001].materialIndex = 5;
    model.faces[299999].cornerCount = 7;
    FileResult result = exportGltf(model, one, path("a.gltf"), {});
    EXPECT_FALSE(result);
    // Face 170001 counted from 1. The answer must not depend on which range finishes first, so the
    // lowest faulty face wins over the others.
    EXPECT_NE(result.error.find("face 170002 of square.obj uses material 5"), std::string::npos)
        << result.error;
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(GltfExport, ChoosesTheFormatByTheExtensionInAnyCase) {
    CModel model;
    makeSquare(model);
    const MorphTargetList one{makeRecord("r", model, {0}, {{1, 0, 0}})};
    const std::vector<std::pair<const char*, bool>> cases = {
        {"a.gltf", false}, {"b.GLTF", false}, {"c.Glb", true}, {"d.glb", true}};
    for (const auto& [name, binary] : cases) {
        ASSERT_TRUE(exportTo(path(name), model, one)) << name;
        // A binary file begins with the four magic bytes "glTF"; the text form begins with an
        // indented JSON object.
        EXPECT_EQ(test::slurp(path(name)).substr(0, 4), binary ? "glTF" : "{\n  ") << name;
    }
    EXPECT_TRUE(hasGltfExtension("x/y.GlTf"));
    // Only the last extension counts, and a bare "gltf" without a dot is a name, not an extension.
    EXPECT_FALSE(hasGltfExtension("y.gltf.obj"));
    EXPECT_FALSE(hasGltfExtension("gltf"));
}

} // namespace
} // namespace kalvex
