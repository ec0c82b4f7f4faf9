// The import of meshes with morph targets from glTF (files the export wrote, and hand-made ones
// with sparse accessors, strips, node transforms, compressed geometry) and FBX (Blender's
// exporter and hand-made files as other tools write them), and the refusal of broken files.
#include "exchange/gltf_export.h"
#include "exchange/scene_import.h"
#include "gltf_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <zlib.h>

namespace kalvex {
namespace {

using test::FaceSpec;
using test::makeModel;
using test::makeRecord;
using test::slurp;
using test::spit;

using SceneImport = test::ScratchTest;

// Folder of the stored sample files, handed in as a macro. The tests build paths as this string, a
// slash and the file name, and one of them compares whole warning texts that begin with exactly
// that path.
const std::string kData = KALVEX_TEST_DATA;

// Compares component by component with non-fatal checks, so one call can report x, y and z
// together, with the label in each message. A tolerance of 0 demands equal values, which the
// meshopt case below relies on.
void expectNear(const Vector3& a, const Vector3& b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A small face with two materials: its positions numbered in the order the faces first use
// them, texture seams at vertices 2 and 3, flat normals (so glTF splits most vertices), and two
// lip corners (8 and 9) at one place that the records move apart.
void makeFace(CModel& model) {
    // Each face row holds the position, texture and normal index of its corners, then the
    // material. The seams come from corners such as vertex 2, which takes texture coordinate 2 in
    // the first face and 7 in the third. The order of first use matters: the import numbers
    // vertices that way, so the round trip can compare the position arrays directly. Adding a face
    // that uses a later vertex first would break that comparison.
    makeModel(model, "face.obj",
              {{0, 0, 0},
               {1, 0, 0},
               {1, 1, 0},
               {0, 1, 0},
               {2, 0, 0},
               {2, 1, 0.5f},
               {1, 2, 0},
               {0, 2, 0},
               {1.5f, 1.5f, 0.25f},
               {1.5f, 1.5f, 0.25f}},
              {{{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 0, 0, 0}, 0},
               {{1, 4, 5, 2}, {1, 4, 5, 2}, {1, 1, 1, 1}, 0},
               {{3, 2, 6, 7}, {6, 7, 8, 9}, {2, 2, 2, 2}, 1},
               {{2, 5, 8}, {2, 5, 8}, {0, 1, 2}, 1},
               {{7, 6, 9}, {9, 8, 7}, {2, 1, 0}, 1}},
              {{0, 0, 0},
               {0.5f, 0, 0},
               {0.5f, 0.5f, 0},
               {0, 0.5f, 0},
               {1, 0, 0},
               {1, 0.5f, 0},
               {0.25f, 0.75f, 0},
               {0.75f, 0.75f, 0},
               {0.25f, 1, 0},
               {0.75f, 1, 0}},
              {{0, 0, 1}, {0.6f, 0, 0.8f}, {0, 0.6f, 0.8f}});
    // The two materials differ in name and in the colour channel that is set, red for one and
    // green for the other, so materials that came back swapped would be noticed.
    model.materials.resize(2);
    model.materials[0].name = "skin";
    model.materials[0].diffuse[0] = 0.9f;
    model.materials[1].name = "lips";
    model.materials[1].diffuse[1] = 0.1f;
}

// "smile" moves vertex 8 without 9, and "jawOpen" moves them in opposite directions, so either
// record is enough to keep the two coincident corners apart. "blink" touches neither. The welding
// test below depends on this order, because it drops the first two records by position.
MorphTargetList faceRecords(const CModel& model) {
    return {makeRecord("smile", model, {5, 8}, {{0, 0.2f, 0}, {0.1f, 0, 0}}),
            makeRecord("jawOpen", model, {8, 9}, {{0, 0.1f, 0}, {0, -0.1f, 0}}),
            makeRecord("blink", model, {0, 1, 2, 3},
                       {{0, 0, 0.05f}, {0, 0, 0.05f}, {0, 0, 0.05f}, {0, 0, 0.05f}})};
}

// Runs the same round trip through the binary and the text form of glTF. The model goes out with
// split vertices and triangulated faces, and must come back with its ten original vertices and its
// records on the same indices.
TEST_F(SceneImport, ExportedGltfComesBackWithItsVerticesDisplacementsAndNames) {
    CModel face;
    makeFace(face);
    const MorphTargetList records = faceRecords(face);
    for (const char* name : {"face.glb", "face.gltf"}) {
        SCOPED_TRACE(name);
        GltfExportOptions exportOptions;
        // One weight for each record, in record order. The three differ, so weights attached to
        // the wrong record would fail the check below.
        exportOptions.weights = {0.25f, 0.5f, 1.0f};
        GltfExportSummary summary;
        ASSERT_TRUE(exportGltf(face, records, path(name), exportOptions, summary));
        // Guards the purpose of the test: if the export split no vertices, the import would have
        // nothing to weld, and the checks on welding would pass without proving much.
        ASSERT_GT(summary.vertices, face.positions.size()); // the seams split vertices

        SceneImportOptions options;
        // The two names are labels for the records. They come back in the source and target fields
        // of each record and need not be the path of the file read.
        options.sourceName = "back.obj";
        options.targetName = name;
        ImportedScene scene;
        const FileResult result = importSceneFile(path(name), options, scene);
        ASSERT_TRUE(result) << result.error;
        EXPECT_TRUE(result.warnings.empty());
        // Exact comparison, with no tolerance: positions must survive the file unchanged, and
        // welding must number them by first use. With tolerance-based matching, a reordered or
        // averaged vertex could slip through.
        EXPECT_EQ(scene.model.positions, face.positions); // welded back, lip corners still two
        // Primitives share the vertex arrays: a vertex in both counts once per primitive.
        EXPECT_GE(scene.fileVertices, summary.vertices);
        // Each weld removes one vertex from the count, so the number welded is the file's vertices
        // less the ten that remain.
        EXPECT_EQ(scene.seamsWelded, scene.fileVertices - face.positions.size());
        // The quads come back as triangles: three quads and two triangles in the source make eight
        // faces here, not five.
        EXPECT_EQ(scene.model.faces.size(), summary.triangles);
        ASSERT_EQ(scene.records.size(), records.size());
        for (size_t r = 0; r < records.size(); ++r) {
            const MorphTarget& record = scene.records[r];
            EXPECT_EQ(record.name, records[r].name);
            // basept is the vertex count of the base mesh after welding, not the number of
            // vertices the record moves. Here it is 10; in the next test, where two corners merge,
            // it is 9.
            EXPECT_EQ(record.basept, 10);
            EXPECT_EQ(record.source, "back.obj");
            EXPECT_EQ(record.target, name);
            EXPECT_FLOAT_EQ(record.weight, exportOptions.weights[r]);
            // The indices refer to the welded vertices. They match the source because welding
            // restored the original numbering.
            EXPECT_EQ(record.indices, records[r].indices);
            ASSERT_EQ(record.deltas.size(), records[r].deltas.size());
            // Displacements get a small tolerance. The stored base vertices must equal the face's
            // positions exactly, which ties each entry of the record to its index.
            for (size_t k = 0; k < record.deltas.size(); ++k) {
                expectNear(record.deltas[k], records[r].deltas[k], 1e-6f, record.name);
                EXPECT_EQ(record.vertices[k],
                          face.positions[static_cast<size_t>(record.indices[k])]);
            }
        }
        // Texture coordinates per corner, V flipped back; normals per corner.
        const Face& corner = scene.model.faces[0];
        // These size checks are fatal because the lines after them index into the corner arrays.
        ASSERT_EQ(corner.texCoordIndices.size(), 3u);
        ASSERT_EQ(corner.normalIndices.size(), 3u);
        // Corner 1 of the first triangle is vertex 1, with texture coordinate (0.5, 0). glTF
        // counts V from the other edge, so a missing flip on the way back would give V = 1 here
        // instead of 0.
        const Vector3& uv = scene.model.texCoords[static_cast<size_t>(corner.texCoordIndices[1])];
        EXPECT_NEAR(uv.x, 0.5f, 1e-6f);
        EXPECT_NEAR(uv.y, 0.0f, 1e-6f);
        // The first face uses normal 0, which is (0, 0, 1), at all its corners.
        expectNear(scene.model.normals[static_cast<size_t>(corner.normalIndices[0])], {0, 0, 1},
                   1e-6f, "normal");
        ASSERT_EQ(scene.model.materials.size(), 2u);
        EXPECT_EQ(scene.model.materials[0].name, "skin");
        EXPECT_FLOAT_EQ(scene.model.materials[0].diffuse[0], 0.9f);
        EXPECT_EQ(scene.model.materials[1].name, "lips");
        EXPECT_FLOAT_EQ(scene.model.materials[1].diffuse[1], 0.1f);
    }
}

// The counterpart of the round trip above: the same two corners at (1.5, 1.5, 0.25), but with no
// record that tells them apart. Their texture coordinates and normals still differ, which must not
// stop the weld, since those are kept per corner and not per vertex.
TEST_F(SceneImport, CoincidentVerticesWeldOnlyWhenEveryTargetMovesThemAlike) {
    CModel face;
    makeFace(face);
    MorphTargetList records = faceRecords(face);
    records.erase(records.begin(), records.begin() + 2); // "blink" keeps 8 and 9 together
    ASSERT_TRUE(exportGltf(face, records, path("face.glb"), {}));
    ImportedScene scene;
    ASSERT_TRUE(importSceneFile(path("face.glb"), {}, scene));
    // Vertices 8 and 9 have become one, so ten turn into nine, and the record's basept follows.
    // The indices 0 to 3 stay as they were, because the merge happens after them in the numbering.
    EXPECT_EQ(scene.model.positions.size(), 9u);
    ASSERT_EQ(scene.records.size(), 1u);
    EXPECT_EQ(scene.records[0].basept, 9);
    EXPECT_EQ(scene.records[0].indices, (std::vector<int32_t>{0, 1, 2, 3}));
}

// A hand-made .gltf with an external buffer: mesh "plain" (no targets; a triangle list without
// indices and a points primitive) and mesh "sparse" (a triangle strip, one morph target given
// only as a sparse accessor), used by a node moved by (10, 0, 0) and scaled by 2.
void writeSparseGltf(const test::ScratchTest& dir) {
    // The buffer is filled in one go, and the offsets noted beside each step are repeated by hand
    // in the bufferViews of the JSON. Changing the size or order of a block means changing both,
    // along with the byteLength of 72.
    std::string bin;
    auto put = [&bin](const void* data, size_t size) {
        bin.append(static_cast<const char*>(data), size);
    };
    // The corners of a unit square, in order around it. The strip below visits them as 0, 1, 3, 2,
    // because a strip needs the corners in zigzag order to cover the square.
    const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    put(positions, sizeof positions); // 0..47
    const uint16_t strip[] = {0, 1, 3, 2};
    put(strip, sizeof strip); // 48..55
    // One index, vertex 2, followed by three bytes of padding. The padding puts the floats after
    // it at offset 60, a multiple of 4 as glTF requires for float data; the buffer view itself
    // covers just the first byte.
    const uint8_t sparseIndex[] = {2, 0, 0, 0};
    put(sparseIndex, sizeof sparseIndex); // 56..59
    const float sparseValue[] = {0, 0, 0.5f};
    put(sparseValue, sizeof sparseValue); // 60..71
    spit(dir.dir / "sparse.bin", bin);
    // Accessor 2 has no bufferView of its own, so by the glTF rules it starts as zeros and the
    // sparse part overwrites vertex 2 with (0, 0, 0.5). The mesh gives its target a weight but no
    // name. The scale sits on the child node and the translation on its parent, so a point is
    // scaled first and then moved.
    spit(dir.dir / "sparse.gltf", R"({
  "asset": {"version": "2.0"},
  "buffers": [{"uri": "sparse.bin", "byteLength": 72}],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 48},
    {"buffer": 0, "byteOffset": 48, "byteLength": 8},
    {"buffer": 0, "byteOffset": 56, "byteLength": 1},
    {"buffer": 0, "byteOffset": 60, "byteLength": 12}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
     "min": [0, 0, 0], "max": [1, 1, 0]},
    {"bufferView": 1, "componentType": 5123, "count": 4, "type": "SCALAR"},
    {"componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 0, 0], "max": [0, 0, 0.5],
     "sparse": {"count": 1, "indices": {"bufferView": 2, "componentType": 5121},
                "values": {"bufferView": 3}}}],
  "meshes": [
    {"name": "plain", "primitives": [{"attributes": {"POSITION": 0}},
                                     {"attributes": {"POSITION": 0}, "mode": 0}]},
    {"name": "sparse", "weights": [0.75],
     "primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "mode": 5,
                     "targets": [{"POSITION": 2}]}]}],
  "nodes": [{"children": [1], "translation": [10, 0, 0]}, {"mesh": 1, "scale": [2, 2, 2]}],
  "scenes": [{"nodes": [0]}]
})");
}

// Follows one file through three steps that interact: the strip is cut into triangles, vertices
// are renumbered by first use, and the node transform is applied to both positions and
// displacements.
TEST_F(SceneImport, SparseTargetsStripsAndTheNodeTransform) {
    writeSparseGltf(*this);
    ImportedScene scene;
    const FileResult result = importSceneFile(path("sparse.gltf"), {}, scene);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(scene.meshName, "sparse"); // the first mesh with morph targets
    // The strip uses file vertices 0, 1, 3, 2, which become 0, 1, 2, 3. File vertex 3 at (0, 1, 0)
    // is scaled to (0, 2, 0) and moved to (10, 2, 0). Were the translation scaled as well, the x
    // of the first vertex would be 20.
    EXPECT_EQ(scene.model.positions,
              (std::vector<Vector3>{{10, 0, 0}, {12, 0, 0}, {10, 2, 0}, {12, 2, 0}}));
    ASSERT_EQ(scene.model.faces.size(), 2u);
    // The second triangle of a strip must be turned round to face the same way as the first. In
    // file numbers the faces are 0, 1, 3 and 3, 1, 2, which both run counter-clockwise around the
    // square.
    EXPECT_EQ(scene.model.faces[0].positionIndices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(scene.model.faces[1].positionIndices, (std::vector<int32_t>{2, 1, 3}));
    ASSERT_EQ(scene.records.size(), 1u);
    // The file names no targets, so the import makes up a name, counting from 1.
    EXPECT_EQ(scene.records[0].name, "target 1");
    EXPECT_FLOAT_EQ(scene.records[0].weight, 0.75f);
    EXPECT_EQ(scene.records[0].indices, (std::vector<int32_t>{3})); // file vertex 2
    // A displacement is a difference of two points, so it takes the node's scale but not its
    // translation: (0, 0, 0.5) times 2 is (0, 0, 1).
    EXPECT_EQ(scene.records[0].deltas, (std::vector<Vector3>{{0, 0, 1}}));
}

// Picks a mesh that no node uses, by its name. Having no targets is a success with an empty record
// list, not an error. The triangle list has four vertices, so it makes one triangle and leaves the
// last vertex over.
TEST_F(SceneImport, AMeshWithoutTargetsGivesAnEmptyList) {
    writeSparseGltf(*this);
    SceneImportOptions options;
    options.meshName = "plain";
    ImportedScene scene;
    const FileResult result = importSceneFile(path("sparse.gltf"), options, scene);
    ASSERT_TRUE(result) << result.error;
    EXPECT_TRUE(scene.records.empty());
    EXPECT_EQ(scene.model.positions.size(), 3u); // the fourth vertex is in no triangle
    // The single warning concerns the points primitive, which is skipped. The left-over vertex of
    // the triangle list gets no warning of its own.
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("points or lines"), std::string::npos);

    // A name that matches nothing is refused instead of falling back on another mesh, and the
    // message goes on to list the meshes there are.
    options.meshName = "missing";
    const FileResult missing = importSceneFile(path("sparse.gltf"), options, scene);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("no mesh or node named \"missing\" (meshes: "), std::string::npos);
}

TEST(SceneImportFbx, BlenderExportGivesItsChannelsShapesAndMaterials) {
    ImportedScene scene;
    const FileResult result = importSceneFile(kData + "/shape_cube.fbx", {}, scene);
    ASSERT_TRUE(result) << result.error;
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(scene.meshName, "ShapeCube");
    // Blender's object scale of 100 is the model's own transform; the cube's 24 corners weld
    // into its 8 vertices across its two material parts.
    ASSERT_EQ(scene.model.positions.size(), 8u);
    // Every corner of a cube with coordinates of plus or minus 100 has absolute values that add up
    // to 300. The comparison is exact, so the scale must not leave rounding behind.
    for (const Vector3& p : scene.model.positions)
        EXPECT_EQ(std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z), 300.0f);
    EXPECT_EQ(scene.fileVertices, 24u);
    // Faces from FBX keep their corners: the cube has six quads, not twelve triangles. Six faces
    // of four corners are also where the 24 file vertices come from.
    ASSERT_EQ(scene.model.faces.size(), 6u);
    EXPECT_EQ(scene.model.faces[0].cornerCount, 4);
    EXPECT_FALSE(scene.model.normals.empty());
    EXPECT_FALSE(scene.model.texCoords.empty());
    ASSERT_EQ(scene.model.materials.size(), 2u);
    EXPECT_EQ(scene.model.materials[0].name, "Skin");
    EXPECT_NEAR(scene.model.materials[0].diffuse[1], 0.6f, 1e-3f);
    EXPECT_EQ(scene.model.materials[1].name, "Lips");

    ASSERT_EQ(scene.records.size(), 2u);
    const MorphTarget& raise = scene.records[0];
    EXPECT_EQ(raise.name, "RaiseTop");
    ASSERT_EQ(raise.deltas.size(), 4u);
    // The four moved vertices must all lie on the top side, at z = 100. Positions and
    // displacements have to go through the same scale, or the 50 would not fit a cube of this
    // size.
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(raise.vertices[k].z, 100.0f);
        expectNear(raise.deltas[k], {0, 0, 50}, 1e-4f, "RaiseTop");
    }
    const MorphTarget& pinch = scene.records[1];
    EXPECT_EQ(pinch.name, "PinchCorner");
    ASSERT_EQ(pinch.deltas.size(), 1u);
    EXPECT_EQ(pinch.vertices[0], (Vector3{100, 100, 100}));
    expectNear(pinch.deltas[0], {-25, -25, 0}, 1e-4f, "PinchCorner");
}

// A channel with several shapes gives one record, built from the shape at full weight, and a
// warning that names the channel. Positions and displacements are compared exactly, so a turn of
// the axes or a unit factor applied on import would show in either.
TEST(SceneImportFbx, InBetweenShapesKeepTheFullShapeAndAxesAndUnitsStayAsStored) {
    ImportedScene scene;
    const FileResult result = importSceneFile(kData + "/inbetween.fbx", {}, scene);
    ASSERT_TRUE(result) << result.error;
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("Lift has in-between shapes"), std::string::npos);
    EXPECT_EQ(scene.model.positions, (std::vector<Vector3>{{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}));
    ASSERT_EQ(scene.records.size(), 1u);
    EXPECT_EQ(scene.records[0].name, "Lift");
    EXPECT_EQ(scene.records[0].indices, (std::vector<int32_t>{2}));
    EXPECT_EQ(scene.records[0].deltas, (std::vector<Vector3>{{0, 0, 1}}));
}

TEST(SceneImportFbx, ShapesWithoutOrWithShortNormalsAreRead) {
    // Shape normals are not needed: the displacements are what the records keep.
    for (const char* name : {"shape_without_normals.fbx", "short_shape_normals.fbx"}) {
        SCOPED_TRACE(name);
        ImportedScene scene;
        const FileResult result = importSceneFile(kData + "/" + name, {}, scene);
        ASSERT_TRUE(result) << result.error;
        // Fatal, because the checks that follow read the first record.
        ASSERT_EQ(scene.records.size(), 1u);
        EXPECT_EQ(scene.records[0].name, "Lift");
        EXPECT_FALSE(scene.records[0].deltas.empty());
    }
}

// Each case of a file as another tool writes it (hand-written FBX ASCII).
TEST(SceneImportFbx, ChannelsComeAsStored) {
    struct Expected {
        std::string name;
        float weight;
        std::vector<int32_t> indices;
        std::vector<Vector3> deltas;
    };
    // The lists of records and warnings are complete: the loop below compares their sizes as well,
    // so an extra record or an extra warning fails the case just as a missing one does.
    struct Case {
        const char* file;
        std::vector<Expected> records;
        std::vector<std::string> warnings;
    };
    // Weights come back as fractions, so a DeformPercent of 25 is expected as 0.25. In the first
    // case the other full weights are negative, and the shape at 100 must be picked whatever the
    // order of the connections. In the nameless case, counting the repeated connection twice would
    // show as a doubled displacement or an extra record.
    const std::vector<Case> cases = {
        // The full shape is connected first, the in-betweens after it; DeformPercent 25.
        {"inbetween_first.fbx",
         {{"BrowUp", 0.25f, {2}, {{0, 0, 0.467f}}}},
         {"blend-shape channel BrowUp has in-between shapes (full weights 100, -24.9, -49.9); "
          "only its shape at full weight 100 is read"}},
        // Nameless channels are numbered; a connection written twice counts once.
        {"nameless_channels.fbx",
         {{"target 1", 0.0f, {0, 1}, {{0, 0, 0.5f}, {0, 0, 0.5f}}},
          {"target 2", 1.0f, {3}, {{0, 0.25f, 0}}}},
         {}},
        // FBX 2011 keeps its shapes inside the Geometry.
        {"shapes_2011.fbx",
         {{"Smile", 0.0f, {1}, {{0.25f, 0, 0}}},
          {"Frown", 0.0f, {0, 2}, {{0, -0.5f, 0}, {0, 0, 0.5f}}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ImportedScene scene;
        const FileResult result = importSceneFile(kData + "/" + c.file, {}, scene);
        ASSERT_TRUE(result) << result.error;
        // Must stay fatal: the loop after it indexes the result's warnings by the expected count.
        ASSERT_EQ(result.warnings.size(), c.warnings.size());
        for (size_t w = 0; w < c.warnings.size(); ++w)
            EXPECT_EQ(result.warnings[w], kData + "/" + c.file + ": " + c.warnings[w]);
        ASSERT_EQ(scene.records.size(), c.records.size());
        for (size_t k = 0; k < c.records.size(); ++k) {
            EXPECT_EQ(scene.records[k].name, c.records[k].name);
            // Exact comparison is fine for weights because 0, 0.25 and 1 have exact binary forms.
            // A displacement such as 0.467 has none, so those go through a tolerance.
            EXPECT_EQ(scene.records[k].weight, c.records[k].weight);
            EXPECT_EQ(scene.records[k].indices, c.records[k].indices);
            ASSERT_EQ(scene.records[k].deltas.size(), c.records[k].deltas.size());
            for (size_t d = 0; d < c.records[k].deltas.size(); ++d)
                expectNear(scene.records[k].deltas[d], c.records[k].deltas[d], 1e-6f,
                           c.records[k].name);
        }
    }
}

// "Stand" is the name of the model and "StandMesh" that of its geometry. Either one selects the
// same mesh, and the result reports the model's name in both cases. Once a mesh is asked for by
// name, leaving the others out is no reason for a warning.
TEST(SceneImportFbx, MeshesAreChosenByModelOrMeshNameWithoutWordsAboutOthers) {
    for (const char* name : {"Stand", "StandMesh"}) {
        SCOPED_TRACE(name);
        SceneImportOptions options;
        options.meshName = name;
        ImportedScene scene;
        const FileResult result = importSceneFile(kData + "/nameless_channels.fbx", options, scene);
        ASSERT_TRUE(result) << result.error;
        EXPECT_TRUE(result.warnings.empty());
        EXPECT_EQ(scene.meshName, "Stand");
        EXPECT_TRUE(scene.records.empty());
        // The model's own translation.
        EXPECT_EQ(scene.model.positions[0], (Vector3{0, 0, -3}));
    }
    SceneImportOptions options;
    options.meshName = "Body";
    ImportedScene scene;
    const FileResult missing = importSceneFile(kData + "/nameless_channels.fbx", options, scene);
    EXPECT_FALSE(missing);
    // The refusal lists the names that could have been asked for, so the text is checked up to the
    // last of them.
    EXPECT_NE(missing.error.find("no mesh or model named \"Body\" (models with a mesh: \"Head\", "
                                 "\"Stand\")"),
              std::string::npos)
        << missing.error;
}

// A model turned, scaled and moved about its pivots: the points go through the whole chain.
TEST(SceneImportFbx, TheModelsOwnTransformWithPivotsAndOrder) {
    // In FBX the last index of a polygon is stored as its bitwise complement, so 0, 1, -3 is the
    // triangle 0, 1, 2. A connection names the child first and then the parent: geometry 1 belongs
    // to model 2, and model 2 to the root, 0. The three points lie on the three axes, so together
    // they show where the transform sends each axis.
    const std::string fbx = R"(; FBX 7.4.0 project file
Objects:  {
	Geometry: 1, "Geometry::G", "Mesh" {
		Vertices: *9 {
			a: 1,0,0,0,1,0,0,0,1
		}
		PolygonVertexIndex: *3 {
			a: 0,1,-3
		}
	}
	Model: 2, "Model::M", "Mesh" {
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",10,0,0
			P: "Lcl Rotation", "Lcl Rotation", "", "A",90,0,90
			P: "RotationOrder", "enum", "", "",5
			P: "Lcl Scaling", "Lcl Scaling", "", "A",2,2,2
			P: "RotationPivot", "Vector3D", "Vector", "",0,0,1
			P: "GeometricTranslation", "Vector3D", "Vector", "",0,0,0.5
		}
	}
}
Connections:  {
	C: "OO",2,0
	C: "OO",1,2
}
)";
    ImportedScene scene;
    // Hands the bytes over directly with the format stated, so no file is written. The name given
    // here serves in messages.
    const FileResult result = importScene(fbx, SceneFormat::Fbx, "t.fbx", "", {}, scene);
    ASSERT_TRUE(result) << result.error;
    // Each point p goes to T + Rp + R (S (p + G) - Rp) with T = (10, 0, 0), Rp = (0, 0, 1), S = 2,
    // G = (0, 0, 0.5) and R of order ZYX (Z turns first: x to y; then X: y to z).
    const std::vector<Vector3> expected = {{10, 0, 3}, {8, 0, 1}, {10, -2, 1}};
    ASSERT_EQ(scene.model.positions.size(), 3u);
    for (size_t v = 0; v < 3; ++v)
        expectNear(scene.model.positions[v], expected[v], 1e-5f, "vertex " + std::to_string(v));
}

TEST(SceneImportFbx, HostileTreesAreRefusedWithTheReason) {
    // The nodes are opened and never closed, so the text is also cut short. The depth limit must
    // be hit first, at level 257 of 400, and give the reason reported.
    std::string deep = "; FBX 7.4.0 project file\n";
    for (int k = 0; k < 400; ++k)
        deep += "N: {\n";
    // Builds a file whose array header states a count, an encoding (0 plain, 1 zlib) and a stored
    // size that need not agree. The bytes present match the stored size, so the node itself is
    // well formed and the refusal has to come from the count or the stream.
    auto binaryArray = [](uint32_t count, uint32_t encoding, uint32_t stored) {
        // One top-level node "V" with one 'd' array property, FBX 7.4 (32-bit offsets).
        std::string body = "d";
        for (uint32_t v : {count, encoding, stored})
            body.append(reinterpret_cast<const char*>(&v), 4);
        // The filler repeats 0x78, a usual first byte of a zlib stream. The first two bytes
        // together must be divisible by 31, though, and 0x7878 is 30840, which leaves 26, so
        // inflating fails at the header.
        body.append(stored, '\x78');
        // The length is passed explicitly because the signature contains zero bytes, at the first
        // of which a plain string constructor would stop.
        std::string file("Kaydara FBX Binary  \0\x1a\0", 23);
        const uint32_t version = 7400;
        file.append(reinterpret_cast<const char*>(&version), 4);
        // The end offset counts from the start of the file. The node header takes 13 bytes, three
        // 32-bit numbers and one for the name's length, and the name takes 1. For the 8-byte case
        // the body is 21 bytes, so the node ends at 27 + 13 + 1 + 21 = 62.
        const uint32_t end = static_cast<uint32_t>(file.size() + 13 + 1 + body.size());
        for (uint32_t v : {end, 1u, static_cast<uint32_t>(body.size())})
            file.append(reinterpret_cast<const char*>(&v), 4);
        file += '\1';
        file += 'V';
        // A node header of 13 zero bytes closes the list of top-level nodes.
        return file + body + std::string(13, '\0');
    };
    // Model 2 hangs under model 3 and model 3 under model 2. Going up from A leads to B and back
    // to A without ever reaching the root, so gathering parent transforms must notice the repeat
    // or it would not end.
    const std::string cycle = R"(; FBX 7.4.0 project file
Objects:  {
	Geometry: 1, "Geometry::G", "Mesh" {
		Vertices: *9 {
			a: 1,0,0,0,1,0,0,0,1
		}
		PolygonVertexIndex: *3 {
			a: 0,1,-3
		}
	}
	Model: 2, "Model::A", "Mesh" {
	}
	Model: 3, "Model::B", "Null" {
	}
}
Connections:  {
	C: "OO",1,2
	C: "OO",2,3
	C: "OO",3,2
}
)";
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The counts are chosen to meet one check each. 1000 doubles need 8000 bytes, where 8 are
    // stored. 2000000 doubles are 16000000 bytes, while 16 bytes of deflate data can grow to at
    // most 16 times 1032, or 16512, so that case can be refused before memory is set aside. Four
    // doubles are 32 bytes, within the ratio, so that case gets as far as the inflater.
    const std::vector<Case> cases = {
        {"nodes 400 deep", deep, "nest more than 256 levels deep"},
        {"a plain array larger than its bytes", binaryArray(1000, 0, 8), "more than its 8 bytes"},
        {"a zlib array beyond 1032:1", binaryArray(2000000, 1, 16), "more than its 16 bytes"},
        {"a zlib array that is no zlib stream", binaryArray(4, 1, 16), "not a sound zlib stream"},
        {"an ASCII array of another size", "Objects: {\n V: *5 {\n a: 1,2\n }\n}\n",
         "declares 5 values but holds 2"},
        {"a model among its parents", cycle, "model A is among its own parents"},
        {"FBX 6.1",
         "; FBX 6.1.0 project file\nFBXHeaderExtension:  {\n FBXVersion: 6100\n}\nObjects: {\n}\n",
         "the file is FBX 6.1, which is not read"},
    };
    for (const Case& c : cases) {
        ImportedScene scene;
        const FileResult result = importScene(c.bytes, SceneFormat::Fbx, "bad.fbx", "", {}, scene);
        EXPECT_FALSE(result) << c.what;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
        // Searching backwards from position 0 can match nowhere but at the start, so this checks
        // that the message begins with the file's name.
        EXPECT_EQ(result.error.rfind("bad.fbx: ", 0), 0u) << result.error;
    }
}

// A node as the tests below put it into a file. The properties are already encoded, and the
// declared count must be kept in step by hand: a node with two arrays one after the other sets it
// to 2.
struct FbxTestNode {
    std::string name;
    std::string properties; // as stored
    uint32_t count = 1;     // properties declared
};

// A binary FBX 7.4 file of top-level nodes without children.
std::string binaryFbx(const std::vector<FbxTestNode>& nodes) {
    // The same layout as in the test above, for several nodes in a row: signature and version,
    // then header, name and properties of each node.
    std::string file("Kaydara FBX Binary  \0\x1a\0", 23);
    const uint32_t version = 7400;
    file.append(reinterpret_cast<const char*>(&version), 4);
    for (const auto& [name, body, count] : nodes) {
        // Taken before the header is appended, so the 13 bytes of the header are added to the
        // current size. The offset is absolute and therefore grows with every node already
        // written.
        const auto end = static_cast<uint32_t>(file.size() + 13 + name.size() + body.size());
        for (uint32_t v : {end, count, static_cast<uint32_t>(body.size())})
            file.append(reinterpret_cast<const char*>(&v), 4);
        // The length is stored in a single byte, so a name must stay below 256 characters.
        file += static_cast<char>(name.size());
        file += name + body;
    }
    return file + std::string(13, '\0');
}

// Encodes one array property: the type letter, the number of values, the encoding, the stored
// size, and then the bytes. The count is in values and the size in bytes, so four plain doubles
// are written with 4 and 32.
std::string doubleArray(const std::vector<double>& values, bool compressed) {
    std::string raw(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
    std::string stored = raw;
    if (compressed) {
        // compressBound gives the room needed in the worst case, and compress then writes the true
        // length back into the same variable. The second resize must follow, since the stored size
        // in the header is taken from this string.
        uLongf length = compressBound(static_cast<uLong>(raw.size()));
        stored.resize(length);
        compress(reinterpret_cast<Bytef*>(stored.data()), &length,
                 reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
        stored.resize(length);
    }
    std::string body = "d";
    for (uint32_t v : {static_cast<uint32_t>(values.size()), compressed ? 1u : 0u,
                       static_cast<uint32_t>(stored.size())})
        body.append(reinterpret_cast<const char*>(&v), 4);
    return body + stored;
}

// Compressed arrays are inflated together once the tree is read: the first fault in the file
// is still the one reported, a broken stream before a broken node as a broken node before it.
TEST(SceneImportFbx, TheFirstFaultInTheFileIsReportedWithCompressedArrays) {
    const std::string good = doubleArray({1, 2, 3, 4}, true);
    std::string broken = doubleArray({1, 2, 3, 4}, true);
    // A zlib stream ends with a checksum of the inflated data. Changing its last byte leaves the
    // header and the data readable, so the fault shows only when the stream has been inflated to
    // its end.
    broken.back() ^= 0x55; // the stream's checksum
    // The type letter and 3 of the 12 header bytes. This fails while the tree is being read,
    // before any inflating, which is what sets it against the broken streams.
    const std::string cutShort = "d" + std::string(3, '\0');
    struct Case {
        const char* what;
        std::vector<FbxTestNode> nodes;
        const char* reason;
    };
    // In the second case the tree fails at C before A has been inflated, yet A must be reported
    // because it comes first in the file. The third case is the reverse check: sound streams
    // before the cut must not hide it or take the blame. The last two put both arrays in one node,
    // so the order must hold between the properties of a node as well.
    const std::vector<Case> cases = {
        {"a broken stream after good ones",
         {{"A", good}, {"B", good}, {"C", broken}},
         "an array of C is not a sound zlib stream of 4 values"},
        {"a broken stream before a broken node",
         {{"A", broken}, {"B", good}, {"C", cutShort}},
         "an array of A is not a sound zlib stream of 4 values"},
        {"a broken node after good streams",
         {{"A", good}, {"B", good}, {"C", cutShort}},
         "an array of C is cut short"},
        {"two broken streams",
         {{"A", good}, {"B", broken}, {"C", broken}},
         "an array of B is not a sound zlib stream"},
        // The node holding the stream is gone when its next property fails.
        {"a good stream before a broken property of its node",
         {{"A", good + cutShort, 2}},
         "an array of A is cut short"},
        {"a broken stream before a broken property of its node",
         {{"A", broken + cutShort, 2}},
         "an array of A is not a sound zlib stream"},
    };
    for (const Case& c : cases) {
        ImportedScene scene;
        const FileResult result =
            importScene(binaryFbx(c.nodes), SceneFormat::Fbx, "bad.fbx", "", {}, scene);
        EXPECT_FALSE(result) << c.what;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
    }
    // The control: the same unbroken array, beside a plain one, gets past the reading of the tree
    // and is refused for lacking Objects. This shows that the refusals above come from the altered
    // bytes and not from the way the files are built.
    ImportedScene scene;
    const FileResult read = importScene(binaryFbx({{"A", good}, {"B", doubleArray({5}, false)}}),
                                        SceneFormat::Fbx, "good.fbx", "", {}, scene);
    EXPECT_NE(read.error.find("it has no Objects"), std::string::npos) << read.error;
}

// The corners of one control point share its position: they weld in order of first use, and a
// control point no polygon uses is neither a vertex nor checked.
TEST(SceneImportFbx, CornersOfAControlPointWeldInOrderOfFirstUse) {
    // Five control points, with the polygons filled in by the caller. Number 3 has 1e999, too
    // large for a double, as its x coordinate, so whether the file is accepted depends on whether
    // a polygon uses that point.
    auto fbx = [](const std::string& polygons) {
        return R"(; FBX 7.4.0 project file
Objects:  {
	Geometry: 1, "Geometry::G", "Mesh" {
		Vertices: *15 {
			a: 1,0,0,0,1,0,0,0,1,1e999,0,0,5,5,5
		}
		PolygonVertexIndex: *6 {
			a: )" +
               polygons +
               R"(
		}
	}
	Model: 2, "Model::A", "Mesh" {
	}
}
Connections:  {
	C: "OO",1,2
}
)";
    };
    ImportedScene scene;
    // The polygons are 2, 0, 1 and 4, 0, 2. Control point 3 appears in neither, so its coordinate
    // must not matter.
    const FileResult read =
        importScene(fbx("2,0,-2,4,0,-3"), SceneFormat::Fbx, "t.fbx", "", {}, scene);
    ASSERT_TRUE(read) << read.error;
    // First use runs 2, 0, 1, 4, so those control points become vertices 0, 1, 2, 3. Six corners
    // share four points, which leaves two welded. The second polygon, 4, 0, 2, turns into 3, 1, 0.
    const std::vector<Vector3> expected = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    EXPECT_EQ(scene.model.positions, expected);
    EXPECT_EQ(scene.fileVertices, 6u);
    EXPECT_EQ(scene.seamsWelded, 2u);
    ASSERT_EQ(scene.model.faces.size(), 2u);
    EXPECT_EQ(std::vector<int32_t>(scene.model.faces[1].positionIndices),
              (std::vector<int32_t>{3, 1, 0}));
    // Now the second polygon is 3, 0, 2 and brings in the coordinate that is not finite. Control
    // point 3 is also the fourth in order of first use, so the number in the message is the same
    // under either numbering.
    const FileResult refused =
        importScene(fbx("2,0,-2,3,0,-3"), SceneFormat::Fbx, "t.fbx", "", {}, scene);
    EXPECT_EQ(refused.error,
              "t.fbx: mesh A: vertex 3 has a coordinate that is not a finite number");
}

// One file to write and refuse: its name, whose ending matters for the reader used, its contents,
// and a fragment the message must contain.
struct BrokenFile {
    const char* name;
    std::string bytes;
    const char* says;
};

TEST_F(SceneImport, BrokenFilesAreRefusedWithTheReason) {
    // Opens the JSON object and ends in a comma, so each case supplies the remaining members and
    // the closing brace.
    const std::string header = R"({"asset": {"version": "2.0"}, )";
    // Despite its name, the buffer holds 12 bytes, which is one position of three floats. A case
    // that asks for one vertex fits; one that asks for three needs 36 bytes and must be refused as
    // too short.
    const std::string triangle =
        R"("buffers": [{"uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAA",
                        "byteLength": 12}],
           "bufferViews": [{"buffer": 0, "byteLength": 12}], )";
    // Each file is broken in one respect, so that the intended check is the one that answers. In
    // the index case the vertex accessor has a single entry, so 0 is the one valid index. The
    // extension case has no mesh either, and must be refused for the extension it requires. The
    // last file is sound OBJ text under an FBX name, and the refusal speaks of FBX.
    const std::vector<BrokenFile> cases = {
        {"empty.gltf", "", "not a readable glTF file"},
        {"text.glb", "not binary", "not a readable glTF file"},
        {"nomesh.gltf", R"({"asset": {"version": "2.0"}})", "holds no mesh"},
        {"instanced.gltf",
         R"({"asset": {"version": "2.0"}, "extensionsUsed": ["EXT_mesh_gpu_instancing"],
             "extensionsRequired": ["EXT_mesh_gpu_instancing"]})",
         "needs the glTF extension EXT_mesh_gpu_instancing"},
        {"short.gltf",
         header + triangle +
             R"("accessors": [{"bufferView": 0, "componentType": 5126, "count": 3,
                               "type": "VEC3"}],
                "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]})",
         "too short for its accessor"},
        {"index.gltf",
         header +
             R"("buffers": [{"uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAABQAAAAAAAAAAAAAA",
                             "byteLength": 24}],
                "bufferViews": [{"buffer": 0, "byteLength": 12},
                                {"buffer": 0, "byteOffset": 12, "byteLength": 12}],
                "accessors": [{"bufferView": 0, "componentType": 5126, "count": 1,
                               "type": "VEC3"},
                              {"bufferView": 1, "componentType": 5125, "count": 3,
                               "type": "SCALAR"}],
                "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}]})",
         "uses vertex"},
        {"lines.gltf",
         header + triangle +
             R"("accessors": [{"bufferView": 0, "componentType": 5126, "count": 1,
                               "type": "VEC3"}],
                "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "mode": 1}]}]})",
         "has no triangles"},
        {"nan.gltf",
         header +
             R"("buffers": [{"uri": "data:application/octet-stream;base64,AADAfwAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA",
                             "byteLength": 36}],
                "bufferViews": [{"buffer": 0, "byteLength": 36}],
                "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3,
                               "type": "VEC3"}],
                "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "mode": 6}]}]})",
         "not a finite number"},
        {"garbage.fbx", "; FBX\nnot { an fbx", "not a readable FBX file"},
        {"obj.fbx", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "not a readable FBX file"},
    };
    for (const BrokenFile& broken : cases) {
        SCOPED_TRACE(broken.name);
        spit(dir / broken.name, broken.bytes);
        ImportedScene scene;
        const FileResult result = importSceneFile(path(broken.name), {}, scene);
        EXPECT_FALSE(result);
        // Files read from disk are named in the message by the path that was passed in, at its
        // very start.
        EXPECT_EQ(result.error.rfind(path(broken.name), 0), 0u) << result.error;
        EXPECT_NE(result.error.find(broken.says), std::string::npos) << result.error;
    }
}

// Uses a non-fatal check because GoogleTest's ASSERT macros need a function that returns void.
// After a failure the scene is still returned, so callers check the sizes fatally before they
// index into it.
ImportedScene importedOrFail(const std::string& name) {
    ImportedScene scene;
    const FileResult result = importSceneFile(kData + "/" + name, {}, scene);
    EXPECT_TRUE(result) << name << ": " << result.error;
    return scene;
}

// The fixtures of make_compressed_gltf: one mesh stored plain, with Draco and with meshopt.
TEST(SceneImportCompressed, DracoAndMeshoptGiveTheMeshAndTargetsOfThePlainFile) {
    // The plain file is the reference for the compressed ones. Its own sizes are checked first,
    // since empty arrays on both sides would compare as equal.
    const ImportedScene plain = importedOrFail("compressed_plain.gltf");
    ASSERT_EQ(plain.model.positions.size(), 16u);
    ASSERT_EQ(plain.records.size(), 3u);
    // Draco keeps the order with sequential coding; its positions are quantized to 16 bits of
    // the box (2^-16 of 1.5 is about 2.3e-5). meshopt's codecs lose nothing.
    struct Case {
        const char* file;
        float tolerance;
    };
    // 3e-5 leaves a little room above the quantization step of 2.3e-5. The 0 for meshopt turns the
    // same comparison into a test for equality.
    for (const Case& c : {Case{"draco_sequential.gltf", 3e-5f}, Case{"meshopt.gltf", 0.0f}}) {
        SCOPED_TRACE(c.file);
        const ImportedScene scene = importedOrFail(c.file);
        ASSERT_EQ(scene.model.positions.size(), plain.model.positions.size());
        EXPECT_EQ(scene.model.faces.size(), plain.model.faces.size());
        EXPECT_EQ(scene.model.texCoords.size(), plain.model.texCoords.size());
        EXPECT_EQ(scene.model.normals.size(), plain.model.normals.size());
        for (size_t v = 0; v < plain.model.positions.size(); ++v)
            expectNear(scene.model.positions[v], plain.model.positions[v], c.tolerance,
                       "vertex " + std::to_string(v));
        ASSERT_EQ(scene.records.size(), plain.records.size());
        for (size_t k = 0; k < plain.records.size(); ++k) {
            EXPECT_EQ(scene.records[k].name, plain.records[k].name);
            EXPECT_EQ(scene.records[k].weight, plain.records[k].weight);
            EXPECT_EQ(scene.records[k].indices, plain.records[k].indices);
            EXPECT_EQ(scene.records[k].deltas, plain.records[k].deltas); // exponential: exact
        }
    }
    // Edgebreaker numbers the vertices its own way: the same places, in another order.
    const ImportedScene reordered = importedOrFail("draco_edgebreaker.gltf");
    ASSERT_EQ(reordered.model.positions.size(), 16u);
    EXPECT_EQ(reordered.model.faces.size(), 18u);
    for (const Vector3& p : plain.model.positions) {
        const bool found = std::any_of(reordered.model.positions.begin(),
                                       reordered.model.positions.end(), [&](const Vector3& q) {
                                           return std::fabs(p.x - q.x) < 3e-5f &&
                                                  std::fabs(p.y - q.y) < 3e-5f &&
                                                  std::fabs(p.z - q.z) < 3e-5f;
                                       });
        EXPECT_TRUE(found) << p.x << " " << p.y << " " << p.z;
    }
}

TEST(SceneImportCompressed, BrokenCompressedDataIsRefusedWithTheReason) {
    const std::string draco = slurp(kData + "/draco_sequential.gltf");
    const std::string meshopt = slurp(kData + "/meshopt.gltf");
    // Works on its own copy of the text and changes the first match only. The patterns include the
    // line breaks and indents of the stored files, so writing those files in another layout makes
    // the search fail; the check then names the pattern before replace throws for the bad
    // position.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // Each case alters one spot of a file that otherwise imports, so the refusal can be traced to
    // that spot. The attribute case asks for id 7, which the stream lacks. The count case raises
    // 54 indices, the 18 triangles of the mesh, to 540000 over unchanged data. The filter case
    // adds a filter to an index view, where one may not stand.
    const std::vector<Case> cases = {
        {"another attribute id",
         replaced(draco, "\"POSITION\": 0,\n        \"TEXCOORD_0\"",
                  "\"POSITION\": 7,\n        \"TEXCOORD_0\""),
         "the Draco data of primitive 1 of mesh 1 has no attribute POSITION"},
        {"a Draco stream cut short",
         replaced(draco, "\"bufferViews\": [\n  {\n   \"buffer\": 0,\n   \"byteLength\": ",
                  "\"bufferViews\": [\n  {\n   \"buffer\": 0,\n   \"byteLength\": 1"),
         "the Draco data of primitive 1 of mesh 1"},
        {"an unknown mode", replaced(meshopt, "\"mode\": \"TRIANGLES\"", "\"mode\": \"STRIPS\""),
         "has an unknown mode \"STRIPS\""},
        {"more indices than its data holds",
         replaced(meshopt, "\"count\": 54,\n     \"mode\"", "\"count\": 540000,\n     \"mode\""),
         "the meshopt data of buffer view"},
        {"a filter on indices",
         replaced(meshopt, "\"mode\": \"TRIANGLES\"",
                  "\"filter\": \"OCTAHEDRAL\", \"mode\": \"TRIANGLES\""),
         "has a filter, which only attributes take"},
    };
    for (const Case& c : cases) {
        ImportedScene scene;
        const FileResult result =
            importScene(c.text, SceneFormat::GltfText, "broken.gltf", "", {}, scene);
        EXPECT_FALSE(result) << c.what;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
        EXPECT_EQ(result.error.rfind("broken.gltf: ", 0), 0u) << result.error;
    }
}

// Cuts a sound file at many lengths, from empty upwards. Each cut must end in a refusal with a
// message or, for FBX alone, in a complete scene; a partial scene reported as success would fail.
TEST_F(SceneImport, EveryTruncatedFileIsRefused) {
    CModel face;
    makeFace(face);
    ASSERT_TRUE(exportGltf(face, faceRecords(face), path("face.glb"), {}));
    const std::string glb = slurp(dir / "face.glb");
    const std::string fbx = slurp(kData + "/shape_cube.fbx");
    // Holds a reference, so the strings read above must outlive the loop. The step is the distance
    // between the lengths tried: the glb is cut at each byte, the FBX at 0, 61, 122 and so on.
    struct Whole {
        const std::string& bytes;
        SceneFormat format;
        size_t step;
    };
    for (const Whole& whole :
         {Whole{glb, SceneFormat::GltfBinary, 1}, Whole{fbx, SceneFormat::Fbx, 61}}) {
        // Stops short of the full size, so the whole file is never among the cuts. A glb states
        // its total length in its header, which is why no shorter form of it may be accepted.
        for (size_t size = 0; size < whole.bytes.size(); size += whole.step) {
            ImportedScene scene;
            const FileResult result = importScene(std::string_view(whole.bytes).substr(0, size),
                                                  whole.format, "cut", "", {}, scene);
            // A binary FBX's footer holds nothing the import needs: without it the file may
            // still read, but then whole.
            if (result && whole.format == SceneFormat::Fbx) {
                // The same 8 vertices and 2 records that the test of the uncut file expects. The
                // continue then skips the checks that demand a refusal.
                EXPECT_EQ(scene.model.positions.size(), 8u) << size;
                EXPECT_EQ(scene.records.size(), 2u) << size;
                continue;
            }
            EXPECT_FALSE(result) << size << " of " << whole.bytes.size();
            EXPECT_EQ(result.error.rfind("cut: ", 0), 0u) << size << ": " << result.error;
        }
    }
}

} // namespace
} // namespace kalvex
