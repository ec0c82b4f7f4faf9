// Files written by kalvex-cli export-gltf pass the Khronos glTF validator without errors, and
// read back with tinygltf, base + weight x target equals what kalvex-cli apply writes; compressed
// files import as glTF-Transform (with Google's Draco and meshoptimizer decoders) reads them.
#include "exchange/scene_import.h"
#include "formats/obj_reader.h"
#include "gltf_test_support.h"
#include "model/polygon_triangulation.h"
#include "support/scratch.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

namespace kalvex {
namespace {

// The OBJ writer prints six decimals (half a unit of the last one), and float sums are off by a
// few units in the last place of the value itself.
double printedTolerance(float expected) {
    // The allowance grows with the value: for 1.0 it is about 2.0e-6, nearly all of it the fixed
    // part, while for 100 it is about 4.9e-5, nearly all of it the float part.
    return 5e-7 + 1e-6 + 4.0 * std::numeric_limits<float>::epsilon() * std::fabs(expected);
}

namespace fs = std::filesystem;

using test::kCli;
// These strings are built from compile definitions and must stay above kSamples, whose initializer
// reads them: globals of one source file are initialized in the order they are written.
const std::string kExamples = KALVEX_EXAMPLES;
const std::string kData = KALVEX_TEST_DATA;
const std::string kValidatorScript = std::string(KALVEX_SOURCE_DIR) + "/tools/validate_gltf.js";

using test::quoted;

// What a finished command left behind; a status of -1 stands for a command that did not exit
// normally.
struct Outcome {
    int status = -1;
    std::string output; // stdout and stderr
};

// Runs a shell command and collects its exit code and its text. The command goes to the shell as
// it is, so callers quote paths themselves. The log file is overwritten by the next run in the
// same folder, which is why its content is copied into the result at once.
Outcome run(const std::string& command, const fs::path& dir) {
    const fs::path log = dir / "run.log";
    // The order of the redirections matters: stdout goes to the log first, then stderr is pointed
    // at the same place.
    const int raw = std::system((command + " > " + quoted(log.string()) + " 2>&1").c_str());
    Outcome result;
    // std::system returns a wait status, not the exit code; on Linux an exit code of 1 arrives as
    // 256 and has to be unpacked.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.output = test::slurp(log);
    return result;
}

// Only the program path is quoted here; arguments must come with their own quoting.
Outcome cli(const std::string& arguments, const fs::path& dir) {
    return run(quoted(kCli) + " " + arguments, dir);
}

// Why the npm tool `package` (of tools/package.json) cannot run here, or "" when it can.
std::string npmToolMissing(const std::string& package) {
    // CMake leaves a value ending in NOTFOUND when its search for a program fails, so that ending
    // is tested besides the empty string and a path that has since gone.
    const std::string node = KALVEX_NODE;
    if (node.empty() || node.ends_with("NOTFOUND") || !fs::exists(node))
        return "Node.js (node) was not found when the build was configured";
    // A scoped name such as @gltf-transform/extensions works as well, since its slash simply
    // becomes one more folder level. Only the presence of the package's package.json is tested,
    // not that it loads.
    if (!fs::exists(fs::path(KALVEX_SOURCE_DIR) / "tools/node_modules" / package / "package.json"))
        return "the npm package " + package +
               " is not installed in tools/node_modules (run: cd tools && npm install)";
    return {};
}

// Under CI (the environment variable CI set, not "0" or "false") the validator is part of the run:
// its absence fails the test instead of skipping it, so that a passing run means it ran.
bool underCi() {
    // An unset or empty CI counts as not under CI. The comparison is case-sensitive, so "False"
    // counts as being under CI.
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "0" && std::string(ci) != "false";
}

// This has to be a macro: FAIL and GTEST_SKIP return from the function they stand in, so from a
// helper function they would leave the helper and let the test body run on. FAIL returns before
// the skip is reached, hence no else is needed.
#define KALVEX_REQUIRE_NPM_TOOL(package)                                                           \
    if (std::string why = npmToolMissing(package); !why.empty()) {                                 \
        if (underCi())                                                                             \
            FAIL() << package << " not available under CI: " << why;                               \
        GTEST_SKIP() << package << " not available: " << why;                                      \
    }
#define KALVEX_REQUIRE_VALIDATOR() KALVEX_REQUIRE_NPM_TOOL("gltf-validator")

// The tests read the script's result in two ways: the exit status, 1 for a file with errors and 0
// for a clean one, and the summary and message codes in the output.
Outcome validate(const std::string& path, const fs::path& dir) {
    return run(quoted(KALVEX_NODE) + " " + quoted(kValidatorScript) + " " + quoted(path), dir);
}

// A base and target mesh to make a record from. The name becomes the stem of the files written, so
// it must differ between samples, and options is appended unquoted to the export-gltf and apply
// command lines.
struct Sample {
    const char* name;
    std::string base;
    std::string target;
    const char* options;
};

// The order matters: CommandRefusesWhatApplyRefuses takes the cube as kSamples[2]. The two head
// samples share their meshes and differ in how the record is matched to the base.
const std::vector<Sample> kSamples = {
    {"head", kExamples + "/head.obj", kExamples + "/head_smile.obj", ""},
    {"head_by_position", kExamples + "/head.obj", kExamples + "/head_smile.obj", "--by-position"},
    {"cube", kData + "/cube.obj", kData + "/cube_moved.obj", ""},
};

struct GltfValidation : test::ScratchTest {
    // The record of the sample made with kalvex-cli create, as a path.
    std::string makeRecord(const Sample& sample) {
        const std::string omt = path(std::string(sample.name) + ".omt");
        Outcome created = cli("create " + quoted(sample.base) + " " + quoted(sample.target) +
                                  " -o " + quoted(omt),
                              dir);
        // ASSERT_EQ returns without a value and so does not compile in a function that returns a
        // string. After a failure the path is returned all the same, and the command that reads it
        // next reports the rest.
        EXPECT_EQ(created.status, 0) << created.output;
        return omt;
    }
};

// The counter-test to the ones below: it shows that the validator does report a faulty file
// through its exit status and its output, so that a clean report means something.
TEST_F(GltfValidation, ValidatorReportsAnErrorInABrokenFile) {
    KALVEX_REQUIRE_VALIDATOR();
    // A POSITION accessor whose declared max disagrees with its data.
    const std::string broken = path("broken.gltf");
    test::spit(broken, R"({"asset": {"version": "2.0"},
 "buffers": [{"byteLength": 12, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}],
 "bufferViews": [{"buffer": 0, "byteLength": 12}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC3",
                "min": [0, 0, 0], "max": [1, 1, 1]}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "mode": 0}]}],
 "nodes": [{"mesh": 0}], "scenes": [{"nodes": [0]}], "scene": 0})");
    Outcome report = validate(broken, dir);
    EXPECT_EQ(report.status, 1) << report.output;
    EXPECT_NE(report.output.find("ACCESSOR_MAX_MISMATCH"), std::string::npos) << report.output;
}

TEST_F(GltfValidation, ExportedFilesHaveNoErrors) {
    KALVEX_REQUIRE_VALIDATOR();
    for (const Sample& sample : kSamples) {
        // One record serves the three exports of a sample, because the record does not depend on
        // the output format.
        const std::string omt = makeRecord(sample);
        // Sparse targets where they are smaller, and every target packed with --dense.
        for (const char* extension : {".gltf", ".glb", "_dense.glb"}) {
            const std::string out = path(std::string(sample.name) + extension);
            // The list entry does double duty: "_dense.glb" is the end of the file name, as in
            // head_dense.glb, and also the sign to pass --dense.
            const bool dense = std::string(extension).starts_with("_dense");
            Outcome exported =
                cli("export-gltf " + quoted(sample.base) + " " + quoted(omt) + " -o " +
                        quoted(out) + " --weight 0.5 " + sample.options + (dense ? " --dense" : ""),
                    dir);
            ASSERT_EQ(exported.status, 0) << exported.output;
            Outcome report = validate(out, dir);
            EXPECT_EQ(report.status, 0) << sample.name << extension << "\n" << report.output;
            // The text is stricter than the exit status check, since it also rules out warnings.
            // The colon and space before the 0 keep a count such as 10 errors from matching.
            EXPECT_NE(report.output.find(": 0 errors, 0 warnings"), std::string::npos)
                << report.output;
        }
    }
}

// An animated file's list (a target zero at rest, default weights) exports clean: the zero
// target has no data, the others are sparse.
TEST_F(GltfValidation, ImportedListWithATargetAtRestExportsClean) {
    KALVEX_REQUIRE_VALIDATOR();
    // One import writes both inputs of the exports below: the base mesh as r.obj and its list of
    // targets as r.lmt.
    Outcome imported = cli("import " + quoted(kData + "/rest_targets.gltf") + " -o " +
                               quoted(path("r.obj")) + " --targets " + quoted(path("r.lmt")),
                           dir);
    ASSERT_EQ(imported.status, 0) << imported.output;
    for (const char* extension : {".gltf", ".glb"}) {
        const std::string out = path(std::string("r") + extension);
        Outcome exported = cli("export-gltf " + quoted(path("r.obj")) + " " +
                                   quoted(path("r.lmt")) + " -o " + quoted(out),
                               dir);
        ASSERT_EQ(exported.status, 0) << exported.output;
        Outcome report = validate(out, dir);
        EXPECT_EQ(report.status, 0) << extension << "\n" << report.output;
        EXPECT_NE(report.output.find(": 0 errors, 0 warnings"), std::string::npos) << report.output;
    }
}

// Each triangle corner's position and target displacements, from the import and from
// glTF-Transform: the same values in the same order.
TEST_F(GltfValidation, CompressedFilesImportAsAnIndependentReaderDecodesThem) {
    KALVEX_REQUIRE_NPM_TOOL("@gltf-transform/extensions");
    for (const char* name : {"draco_sequential.gltf", "draco_edgebreaker.gltf", "meshopt.gltf"}) {
        SCOPED_TRACE(name);
        Outcome decoded =
            run(quoted(KALVEX_NODE) + " " +
                    quoted(std::string(KALVEX_SOURCE_DIR) + "/tools/decode_gltf.mjs") + " " +
                    quoted(kData + "/" + name),
                dir);
        // The output is parsed as JSON next, and run mixes stderr into it, so a notice printed by
        // Node.js would make the parse throw even if decoding went well.
        ASSERT_EQ(decoded.status, 0) << decoded.output;
        const auto reference = nlohmann::json::parse(decoded.output);
        ImportedScene scene;
        const FileResult imported = importSceneFile(kData + "/" + name, {}, scene);
        ASSERT_TRUE(imported) << imported.error;
        const auto& indices = reference["indices"];
        // The reference lists one index per triangle corner in a flat array, so 12 triangles need
        // 36 entries. Both sizes are asserted because the loops below index the reference by the
        // import's counts.
        ASSERT_EQ(indices.size(), scene.model.faces.size() * 3);
        ASSERT_EQ(reference["targets"].size(), scene.records.size());
        // One map per record, from vertex to displacement, since a record names only some vertices
        // and the comparison below looks them up by vertex.
        std::vector<std::map<int32_t, Vector3>> moved(scene.records.size());
        for (size_t k = 0; k < scene.records.size(); ++k)
            for (size_t i = 0; i < scene.records[k].indices.size(); ++i)
                moved[k][scene.records[k].indices[i]] = scene.records[k].deltas[i];
        for (size_t f = 0; f < scene.model.faces.size(); ++f)
            for (size_t c = 0; c < 3; ++c) {
                // Coordinates lie flat in the reference: index 7 starts at 21 and takes 21, 22 and
                // 23. Comparing corner by corner means the two readers need not number their
                // vertices alike.
                const size_t at = indices[f * 3 + c].get<size_t>() * 3;
                const int32_t vertex = scene.model.faces[f].positionIndices[c];
                const Vector3& p = scene.model.positions[static_cast<size_t>(vertex)];
                const auto& positions = reference["positions"];
                // Equality is exact on purpose: both sides decode the same bytes, so no rounding
                // allowance is made.
                EXPECT_EQ(p, (Vector3{positions[at].get<float>(), positions[at + 1].get<float>(),
                                      positions[at + 2].get<float>()}))
                    << "face " << f << " corner " << c;
                for (size_t k = 0; k < moved.size(); ++k) {
                    const auto& target = reference["targets"][k];
                    const Vector3 expected{target[at].get<float>(), target[at + 1].get<float>(),
                                           target[at + 2].get<float>()};
                    auto found = moved[k].find(vertex);
                    // A vertex that the record does not name has not moved, so it must match a
                    // zero displacement in the reference.
                    EXPECT_EQ(found == moved[k].end() ? Vector3{} : found->second, expected)
                        << scene.records[k].name << " face " << f << " corner " << c;
                }
            }
    }
}

// The OBJ position of every triangle corner of the export, primitive by primitive: the faces of
// three or more corners of each material in turn, cut as the model core cuts polygons.
std::vector<std::vector<int32_t>> triangleCorners(const CModel& model) {
    // One list per material, indexed by materialIndex, which must therefore be a valid material
    // number for each face that yields triangles.
    std::vector<std::vector<int32_t>> byMaterial(model.materials.size());
    PolygonTriangulator triangulator;
    std::vector<int32_t> slots;
    for (const Face& face : model.faces) {
        slots.clear();
        triangulator.triangulateFace(model, face, slots);
        // A slot is a place within the face, not a vertex number: for a face of the vertices 4, 5,
        // 9, slot 2 stands for vertex 9.
        for (const int32_t slot : slots)
            byMaterial[static_cast<size_t>(face.materialIndex)].push_back(
                face.positionIndices[static_cast<size_t>(slot)]);
    }
    // A material without triangles gets no primitive in the export. Dropping its empty list keeps
    // list p in step with primitive p.
    std::erase_if(byMaterial, [](const auto& corners) { return corners.empty(); });
    return byMaterial;
}

// Takes two routes to the same shape. One exports the record and blends base and target here, the
// other lets the apply command do the blending and reads its OBJ file; the corners must then
// agree. The weight here and the --weight 0.5 given to apply have to be changed together.
TEST_F(GltfValidation, BasePlusWeightTimesTargetIsWhatApplyWrites) {
    const float weight = 0.5f;
    for (const Sample& sample : kSamples) {
        const std::string omt = makeRecord(sample);
        const std::string glb = path(std::string(sample.name) + ".glb");
        const std::string applied = path(std::string(sample.name) + "_applied.obj");
        Outcome exported = cli("export-gltf " + quoted(sample.base) + " " + quoted(omt) + " -o " +
                                   quoted(glb) + " " + sample.options,
                               dir);
        ASSERT_EQ(exported.status, 0) << exported.output;
        Outcome apply = cli("apply " + quoted(sample.base) + " " + quoted(omt) + " -o " +
                                quoted(applied) + " --weight 0.5 " + sample.options,
                            dir);
        ASSERT_EQ(apply.status, 0) << apply.output;

        CModel base, result;
        ASSERT_TRUE(readObj(base, sample.base));
        ASSERT_TRUE(readObj(result, applied));
        // The corners below carry vertex numbers of the base and are used to index the applied
        // mesh, which holds only if apply keeps the number of vertices.
        ASSERT_EQ(result.positions.size(), base.positions.size());
        const std::vector<std::vector<int32_t>> corners = triangleCorners(base);

        tinygltf::Model gltf = test::loadGltf(glb);
        const auto& primitives = gltf.meshes.at(0).primitives;
        ASSERT_EQ(primitives.size(), corners.size()) << sample.name;
        // Counts the corners compared, so that an export without triangles cannot pass by skipping
        // the loops.
        size_t compared = 0;
        for (size_t p = 0; p < primitives.size(); ++p) {
            const auto positions = test::readVec3(gltf, primitives[p].attributes.at("POSITION"));
            const auto deltas = test::readVec3(gltf, primitives[p].targets.at(0).at("POSITION"));
            const auto indices = test::readIndices(gltf, primitives[p].indices);
            ASSERT_EQ(indices.size(), corners[p].size()) << sample.name;
            // Vertices of a primitive have their own numbering, so corner i is the common key:
            // indices[i] finds it in the glTF file, corners[p][i] in the OBJ file.
            for (size_t i = 0; i < indices.size(); ++i) {
                // With a position of 1.0, a delta of 0.2 and the weight 0.5, the blended
                // coordinate is 1.1.
                const Vector3 morphed =
                    test::plus(positions.at(indices[i]), deltas.at(indices[i]), weight);
                const Vector3& expected = result.positions[static_cast<size_t>(corners[p][i])];
                const std::string where = std::string(sample.name) + " primitive " +
                                          std::to_string(p) + " corner " + std::to_string(i);
                EXPECT_NEAR(morphed.x, expected.x, printedTolerance(expected.x)) << where;
                EXPECT_NEAR(morphed.y, expected.y, printedTolerance(expected.y)) << where;
                EXPECT_NEAR(morphed.z, expected.z, printedTolerance(expected.z)) << where;
                ++compared;
            }
        }
        EXPECT_GT(compared, 0u);
        // The export was given no --weight, so its one target must come with a default weight of
        // zero and the file opens in the base shape.
        EXPECT_EQ(gltf.meshes[0].weights, (std::vector<double>{0.0})) << sample.name;
    }
}

TEST_F(GltfValidation, CommandRefusesWhatApplyRefuses) {
    // The cube's record on the head: another vertex count by index, no match by position.
    const std::string omt = makeRecord(kSamples[2]);
    const std::string head = kExamples + "/head.obj";
    // A command line, the exit status it must end with and a piece of the message it must print.
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    };
    // The wrong number of weights ends with status 2, the other refusals with 1. The third case is
    // refused for its extension, the last because it names no record.
    const std::vector<Case> cases = {
        {"export-gltf " + quoted(head) + " " + quoted(omt) + " -o " + quoted(path("a.gltf")), 1,
         "was made on a mesh of 9 vertices"},
        {"export-gltf " + quoted(head) + " " + quoted(omt) + " -o " + quoted(path("a.gltf")) +
             " --by-position",
         1, "matches no vertex of head.obj by position"},
        {"export-gltf " + quoted(head) + " " + quoted(omt) + " -o " + quoted(path("a.obj")), 1,
         "the output must be a .gltf or .glb file"},
        {"export-gltf " + quoted(head) + " " + quoted(omt) + " -o " + quoted(path("a.glb")) +
             " --weight 1 --weight 2",
         2, "2 --weight values for 1 morph target"},
        {"export-gltf " + quoted(head) + " -o " + quoted(path("a.glb")), 1,
         "needs BASE.obj and at least one"},
    };
    for (const Case& c : cases) {
        Outcome result = cli(c.arguments, dir);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
    // A refused command must leave no output behind. One look after the loop is enough, as the
    // cases share these three names.
    for (const char* name : {"a.gltf", "a.glb", "a.obj"})
        EXPECT_FALSE(fs::exists(path(name))) << name;
}

} // namespace
} // namespace kalvex
