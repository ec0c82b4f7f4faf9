// End-to-end runs of kalvex-cli import: a round trip through export-gltf, the files it writes,
// its report, and the refusals that write nothing.
#include "formats/obj_reader.h"
#include "support/scratch.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kalvex {
namespace {

namespace fs = std::filesystem;

using test::kCli;
// The macro has to be defined by the build. The paths below add their own slash, so it names a
// folder without a trailing one.
const std::string kData = KALVEX_TEST_DATA;

using test::slurp;
using test::spit;

struct ImportCli : test::ScratchTest {
    test::RunResult run(const std::vector<std::string>& args) const {
        return test::runProgram(kCli, args, dir);
    }
};

// The positions of the OBJ, sorted, so that models whose vertices come in another order compare.
std::vector<std::array<float, 3>> sortedPositions(const std::string& path) {
    // Duplicates stay in the list, so two models compare equal here only if they have the same
    // number of vertices as well as the same places.
    CModel model;
    const FileResult read = readObj(model, path);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns one. A failed read still fails the calling test.
    EXPECT_TRUE(read) << read.error;
    std::vector<std::array<float, 3>> out;
    for (const Vector3& p : model.positions)
        out.push_back({p.x, p.y, p.z});
    // Arrays of floats order by x, then y, then z, and the comparisons built on this are exact,
    // with no tolerance.
    std::sort(out.begin(), out.end());
    return out;
}

// Builds two records against the cube, exports them with it to one .glb, imports that file again
// and compares shapes instead of file text, since the import may order its vertices differently.
TEST_F(ImportCli, ExportedRecordsComeBackWithTheirShapesAndNames) {
    std::string raised = slurp(kData + "/cube.obj");
    // The searched line is 8 characters long, newline included. If cube.obj lost that exact line,
    // find would give npos and replace would throw.
    raised.replace(raised.find("v 0 0 1\n"), 8, "v 0 0 1.5\n");
    spit(dir / "cube_raised.obj", raised);
    const std::string cube = kData + "/cube.obj";
    ASSERT_EQ(run({"create", cube, kData + "/cube_moved.obj", "-o", path("moved.omt")}).status, 0);
    ASSERT_EQ(run({"create", cube, path("cube_raised.obj"), "-o", path("raised.omt")}).status, 0);
    // The order of the records here, moved before raised, is the order the report and the indices
    // below expect.
    test::RunResult exported =
        run({"export-gltf", cube, path("moved.omt"), path("raised.omt"), "-o", path("cube.glb")});
    ASSERT_EQ(exported.status, 0) << exported.err;

    test::RunResult imported =
        run({"import", path("cube.glb"), "-o", path("back.obj"), "--targets", path("back.lmt")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // rfind with position 0 matches only at the start, so this is a prefix test. The text after
    // "vertices: 9 (" is left open. One edited vertex line out of nine gives raised its 1/9.
    EXPECT_EQ(imported.out.rfind("*** Import ***\nmoved: 3/9\nraised: 1/9\nmesh: cube.obj\n"
                                 "vertices: 9 (",
                                 0),
              0u)
        << imported.out;
    EXPECT_EQ(imported.err, "");
    EXPECT_EQ(sortedPositions(path("back.obj")), sortedPositions(cube));
    // The material file is not named on the command line: its name follows from that of the .obj.
    EXPECT_NE(slurp(dir / "back.obj").find("mtllib back.mtl\n"), std::string::npos);
    EXPECT_NE(slurp(dir / "back.mtl").find("newmtl blue\n"), std::string::npos);

    // Each record applied on the imported base gives the shape it gives on the original.
    for (const char* name : {"moved", "raised"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(
            run({"apply", cube, path(std::string(name) + ".omt"), "-o", path("want.obj")}).status,
            0);
        test::RunResult listed = run({"list", path("back.lmt"), "--json"});
        ASSERT_EQ(listed.status, 0) << listed.err;
        const auto records = nlohmann::json::parse(listed.out);
        ASSERT_EQ(records.size(), 2u);
        // Position of the record in back.lmt, which keeps the order of the export.
        const size_t index = std::string(name) == "moved" ? 0 : 1;
        EXPECT_EQ(records[index]["name"], name);
        // The imported records name the new files: the .obj just written as their base and the
        // .glb as where their shapes came from.
        EXPECT_EQ(records[index]["source"], "back.obj");
        EXPECT_EQ(records[index]["target"], "cube.glb");
        // One weight for each record in the file, in file order. Full weight on one and zero on
        // the other isolates a single shape, to set against the .omt applied alone.
        const std::vector<float> weights =
            index == 0 ? std::vector<float>{1, 0} : std::vector<float>{0, 1};
        std::vector<std::string> args = {"apply", path("back.obj"), path("back.lmt"), "-o",
                                         path("got.obj")};
        for (float w : weights)
            args.insert(args.end(), {"--weight", std::to_string(w)});
        ASSERT_EQ(run(args).status, 0);
        EXPECT_EQ(sortedPositions(path("got.obj")), sortedPositions(path("want.obj")));
    }
}

// Runs each bad command line in one folder and checks the files once at the end, so a write by any
// of the cases shows up there.
TEST_F(ImportCli, RefusalsWriteNothingAndLeaveExistingFiles) {
    spit(dir / "nomesh.gltf", R"({"asset": {"version": "2.0"}})");
    spit(dir / "broken.fbx", "; FBX 7.4.0 project file\nObjects: {");
    // Stands where most cases would put their output, so an overwrite or a truncation changes its
    // text.
    spit(dir / "back.obj", "keep");
    const std::string fbx = kData + "/shape_cube.fbx";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::string obj = path("back.obj"), lmt = path("back.lmt");
    // Status 1 goes with input or output that import turns down, status 2 with a command line that
    // lacks a required option. The message is a fragment looked for in stderr.
    const std::vector<Case> cases = {
        {{"import", path("nomesh.gltf"), "-o", obj, "--targets", lmt}, 1, "holds no mesh"},
        {{"import", fbx, "-o", obj, "--targets", lmt, "--mesh", "Head"},
         1,
         "no mesh named \"Head\""},
        {{"import", path("broken.fbx"), "-o", obj, "--targets", lmt}, 1, "not a readable FBX file"},
        {{"import", path("missing.glb"), "-o", obj, "--targets", lmt}, 1, "missing.glb"},
        {{"import", kData + "/cube.obj", "-o", obj, "--targets", lmt}, 1, "not a glTF or FBX file"},
        {{"import", fbx, "-o", path("back.omt"), "--targets", lmt}, 1, "as an .obj file"},
        {{"import", fbx, "-o", obj, "--targets", path("back.omt")}, 1, "as an .lmt file"},
        {{"import", fbx, "-o", obj, "--targets", path("none/back.lmt")}, 1, "does not exist"},
        {{"import", fbx, "-o", obj}, 2, "--targets is required"},
    };
    // The checks do not stop the loop, so one failing case does not hide the others. The second
    // argument, the input file, tells them apart in the output.
    for (const Case& c : cases) {
        test::RunResult result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.args[1] << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(slurp(dir / "back.obj"), "keep");
    // Covers the material file that goes with back.obj, and back.omt, which two cases name as an
    // output with the wrong extension.
    for (const char* name : {"back.lmt", "back.mtl", "back.omt"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;

    test::RunResult help = run({"import", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--mesh"), std::string::npos);
}

// Imports the same file under two different names for its mesh and expects the same result from
// both.
TEST_F(ImportCli, ChoosesTheMeshByName) {
    test::RunResult byModel = run({"import", kData + "/shape_cube.fbx", "-o", path("a.obj"),
                                   "--targets", path("a.lmt"), "--mesh", "ShapeCube"});
    EXPECT_EQ(byModel.status, 0) << byModel.err;
    test::RunResult byMesh = run({"import", kData + "/shape_cube.fbx", "-o", path("b.obj"),
                                  "--targets", path("b.lmt"), "--mesh", "ShapeCubeMesh"});
    EXPECT_EQ(byMesh.status, 0) << byMesh.err;
    // The output names differ between the runs, so this also requires that the report mentions
    // neither of them.
    EXPECT_EQ(byMesh.out, byModel.out);
    // The two .lmt files may differ just in the source name, so the first is rewritten before
    // comparing. Both names take 12 characters, and a replaced spot no longer matches, so the
    // search moves on.
    EXPECT_EQ(slurp(dir / "b.lmt"), [&] {
        std::string text = slurp(dir / "a.lmt");
        for (size_t at = text.find("source a.obj"); at != std::string::npos;
             at = text.find("source a.obj", at))
            text.replace(at, 12, "source b.obj");
        return text;
    }());
}

} // namespace
} // namespace kalvex
