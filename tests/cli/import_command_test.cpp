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
// The build has to define the macro as a string literal. Each use appends a name that begins with
// a slash, so the folder needs no slash of its own at the end.
const std::string kData = KALVEX_TEST_DATA;

using test::slurp;
using test::spit;

// The tests reach the same scratch file in two ways: as dir / name for slurp, spit and fs calls,
// and as path(name) where the command line needs a string.
struct ImportCli : test::ScratchTest {
    // Hands back the exit status and both output streams without judging them, so a test whose
    // later steps need the files of a run has to assert the status itself.
    test::RunResult run(const std::vector<std::string>& args) const {
        return test::runProgram(kCli, args, dir);
    }
};

// The positions of the OBJ, sorted, so that models whose vertices come in another order compare.
std::vector<std::array<float, 3>> sortedPositions(const std::string& path) {
    // The checks in here are EXPECT, since gtest's ASSERT macros return without a value and so
    // cannot stand in a function that returns one. After a failed read the caller still compares
    // whatever was read.
    CModel model;
    const FileResult read = readObj(model, path);
    EXPECT_TRUE(read) << read.error;
    std::vector<std::array<float, 3>> out;
    for (const Vector3& p : model.positions)
        out.push_back({p.x, p.y, p.z});
    // Arrays compare by x, then y, then z. Duplicates are kept, so a lost or doubled vertex
    // changes the length of the list and the comparison fails.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ImportCli, ExportedRecordsComeBackWithTheirShapesAndNames) {
    std::string raised = slurp(kData + "/cube.obj");
    // The searched line is 8 characters long with its line break. If cube.obj no longer held it,
    // find would give npos and replace would throw, so the test cannot go on with an unchanged
    // cube.
    raised.replace(raised.find("v 0 0 1\n"), 8, "v 0 0 1.5\n");
    spit(dir / "cube_raised.obj", raised);
    const std::string cube = kData + "/cube.obj";
    ASSERT_EQ(run({"create", cube, kData + "/cube_moved.obj", "-o", path("moved.omt")}).status, 0);
    ASSERT_EQ(run({"create", cube, path("cube_raised.obj"), "-o", path("raised.omt")}).status, 0);
    // The order of the records here fixes the order of the targets: moved is record 0 and raised
    // is record 1 in everything read back below.
    test::RunResult exported =
        run({"export-gltf", cube, path("moved.omt"), path("raised.omt"), "-o", path("cube.glb")});
    ASSERT_EQ(exported.status, 0) << exported.err;

    test::RunResult imported =
        run({"import", path("cube.glb"), "-o", path("back.obj"), "--targets", path("back.lmt")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // rfind with start 0 can match only at the very beginning, so a result of 0 means "starts
    // with". The text after "vertices: 9 (" is left open on purpose of the prefix form. In "moved:
    // 3/9", three of the nine vertices move.
    EXPECT_EQ(imported.out.rfind("*** Import ***\nmoved: 3/9\nraised: 1/9\nmesh: cube.obj\n"
                                 "vertices: 9 (",
                                 0),
              0u)
        << imported.out;
    EXPECT_EQ(imported.err, "");
    // This compares positions alone; faces are not looked at.
    EXPECT_EQ(sortedPositions(path("back.obj")), sortedPositions(cube));
    // The library takes the stem of the output, back.obj giving back.mtl, and the OBJ has to refer
    // to it by that same name.
    EXPECT_NE(slurp(dir / "back.obj").find("mtllib back.mtl\n"), std::string::npos);
    EXPECT_NE(slurp(dir / "back.mtl").find("newmtl blue\n"), std::string::npos);

    // Each record applied on the imported base gives the shape it gives on the original.
    for (const char* name : {"moved", "raised"}) {
        SCOPED_TRACE(name);
        // want.obj and got.obj are written anew in each round, so the asserts on the status
        // matter: without them a failed run would leave the files of the round before to be
        // compared.
        ASSERT_EQ(
            run({"apply", cube, path(std::string(name) + ".omt"), "-o", path("want.obj")}).status,
            0);
        test::RunResult listed = run({"list", path("back.lmt"), "--json"});
        ASSERT_EQ(listed.status, 0) << listed.err;
        const auto records = nlohmann::json::parse(listed.out);
        ASSERT_EQ(records.size(), 2u);
        // The records must come back in export order, which is neither checked by a search for the
        // name nor left free.
        const size_t index = std::string(name) == "moved" ? 0 : 1;
        EXPECT_EQ(records[index]["name"], name);
        EXPECT_EQ(records[index]["source"], "back.obj");
        EXPECT_EQ(records[index]["target"], "cube.glb");
        // One weight for each record, 1 for the one under test and 0 for the other. For raised the
        // command ends in --weight 0 --weight 1, so moved adds nothing to got.obj.
        const std::vector<float> weights =
            index == 0 ? std::vector<float>{1, 0} : std::vector<float>{0, 1};
        std::vector<std::string> args = {"apply", path("back.obj"), path("back.lmt"), "-o",
                                         path("got.obj")};
        for (float w : weights)
            args.insert(args.end(), {"--weight", std::to_string(w)});
        ASSERT_EQ(run(args).status, 0);
        // The floats are compared without a tolerance: a displacement that came back from the glb
        // even slightly changed would fail here.
        EXPECT_EQ(sortedPositions(path("got.obj")), sortedPositions(path("want.obj")));
    }
}

TEST_F(ImportCli, RefusalsWriteNothingAndLeaveExistingFiles) {
    spit(dir / "nomesh.gltf", R"({"asset": {"version": "2.0"}})");
    spit(dir / "broken.fbx", "; FBX 7.4.0 project file\nObjects: {");
    // This file stands where the cases below direct their output. A run that opened its output
    // before checking its input would destroy the text.
    spit(dir / "back.obj", "keep");
    const std::string fbx = kData + "/shape_cube.fbx";
    // The message is a fragment looked for anywhere in stderr, so the wording around it may
    // change.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::string obj = path("back.obj"), lmt = path("back.lmt");
    // Status 1 stands for an input or output that is refused, 2 for a command line that lacks a
    // required option. In the cases with a bad --targets path the mesh and the -o path are good,
    // so both outputs have to be checked before either is written.
    const std::vector<Case> cases = {
        {{"import", path("nomesh.gltf"), "-o", obj, "--targets", lmt}, 1, "holds no mesh"},
        {{"import", fbx, "-o", obj, "--targets", lmt, "--mesh", "Head"},
         1,
         "no mesh or model named \"Head\" (models with a mesh: \"ShapeCube\")"},
        {{"import", path("broken.fbx"), "-o", obj, "--targets", lmt}, 1, "not a readable FBX file"},
        {{"import", path("missing.glb"), "-o", obj, "--targets", lmt}, 1, "missing.glb"},
        {{"import", kData + "/cube.obj", "-o", obj, "--targets", lmt}, 1, "not a glTF or FBX file"},
        {{"import", fbx, "-o", path("back.omt"), "--targets", lmt}, 1, "as an .obj file"},
        {{"import", fbx, "-o", obj, "--targets", path("back.omt")}, 1, "as an .lmt file"},
        {{"import", fbx, "-o", obj, "--targets", path("none/back.lmt")}, 1, "does not exist"},
        {{"import", fbx, "-o", obj}, 2, "--targets is required"},
    };
    // The checks in the loop are EXPECT, so one failing case does not hide the next ones. args[1]
    // is the input file in each case and labels the failure.
    for (const Case& c : cases) {
        test::RunResult result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.args[1] << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The files are examined once, after all the runs, so a failure here does not tell which case
    // wrote something.
    EXPECT_EQ(slurp(dir / "back.obj"), "keep");
    // back.mtl is looked for as well, since an import that succeeds writes it beside the .obj.
    for (const char* name : {"back.lmt", "back.mtl", "back.omt"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;

    test::RunResult help = run({"import", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--mesh"), std::string::npos);
}

TEST_F(ImportCli, ChoosesTheMeshByName) {
    // The model and the mesh it holds have different names, ShapeCube and ShapeCubeMesh, and
    // --mesh has to accept either for the same mesh.
    test::RunResult byModel = run({"import", kData + "/shape_cube.fbx", "-o", path("a.obj"),
                                   "--targets", path("a.lmt"), "--mesh", "ShapeCube"});
    EXPECT_EQ(byModel.status, 0) << byModel.err;
    test::RunResult byMesh = run({"import", kData + "/shape_cube.fbx", "-o", path("b.obj"),
                                  "--targets", path("b.lmt"), "--mesh", "ShapeCubeMesh"});
    EXPECT_EQ(byMesh.status, 0) << byMesh.err;
    // The two runs write to different files, so equal reports also mean that the report does not
    // name its outputs.
    EXPECT_EQ(byMesh.out, byModel.out);
    // Each record states its source OBJ, which differs between the runs. That name is replaced in
    // the first list before the rest is compared byte for byte.
    EXPECT_EQ(slurp(dir / "b.lmt"), [&] {
        std::string text = slurp(dir / "a.lmt");
        // The search goes on from the place just replaced. The new text does not match the
        // searched one, so the loop ends; both are 12 characters long.
        for (size_t at = text.find("source a.obj"); at != std::string::npos;
             at = text.find("source a.obj", at))
            text.replace(at, 12, "source b.obj");
        return text;
    }());
}

// An animated file's targets all survive import, export and apply, with the file's default
// weights: one of them is zero at rest, and the mesh is known only by its node's name.
TEST_F(ImportCli, TargetsThatMoveNothingAndDefaultWeightsComeThrough) {
    const std::string scene = kData + "/rest_targets.gltf";
    test::RunResult imported =
        run({"import", scene, "-o", path("r.obj"), "--targets", path("r.lmt"), "--mesh", "Head_4"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // A default weight is printed for open and wide but not for rest, whose weight is zero.
    EXPECT_EQ(imported.out.rfind("*** Import ***\nopen: 1/4 (default weight 0.5)\nrest: 0/4\n"
                                 "wide: 1/4 (default weight 1)\nmesh: Head_4\n",
                                 0),
              0u)
        << imported.out;
    EXPECT_NE(imported.err.find("warning: " + scene + ": morph target rest moves no vertex"),
              std::string::npos)
        << imported.err;
    // The weights are comments that a reader of the list format ignores.
    EXPECT_NE(slurp(dir / "r.lmt").find("\r\nmorphtarget open\r\n# default weight 0.5\r\nbasept 4"),
              std::string::npos);

    // Without --weight, the default weights checked below can come only from the two files that
    // the import wrote.
    test::RunResult exported =
        run({"export-gltf", path("r.obj"), path("r.lmt"), "-o", path("r.gltf")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // The number in the warning counts from 1, so "rest" at array index 1 is target 2. Export
    // keeps the target, so the weights and names beside it stay aligned.
    EXPECT_EQ(exported.err, "kalvex-cli: warning: morph target 2 \"rest\" has no displacements; "
                            "it is exported as a target that moves nothing\n");
    const auto gltf = nlohmann::json::parse(slurp(dir / "r.gltf"));
    EXPECT_EQ(gltf["meshes"][0]["weights"], nlohmann::json::parse("[0.5, 0.0, 1.0]"));
    EXPECT_EQ(gltf["meshes"][0]["primitives"][0]["targets"].size(), 3u);
    EXPECT_EQ(gltf["meshes"][0]["extras"]["targetNames"],
              nlohmann::json::parse(R"(["open", "rest", "wide"])"));
    // --weight still decides over the file's weights.
    ASSERT_EQ(
        run({"export-gltf", path("r.obj"), path("r.lmt"), "-o", path("w.gltf"), "--weight", "0.25"})
            .status,
        0);
    // A single --weight value is spread over all three targets, replacing even the zero of rest.
    EXPECT_EQ(nlohmann::json::parse(slurp(dir / "w.gltf"))["meshes"][0]["weights"],
              nlohmann::json::parse("[0.25, 0.25, 0.25]"));

    // Unlike export-gltf, these two commands skip the empty record, and that is still a success.
    // They share the exact warning but need different output extensions.
    for (const char* command : {"apply", "combine"}) {
        SCOPED_TRACE(command);
        test::RunResult applied = run({command, path("r.obj"), path("r.lmt"), "-o",
                                       path(std::string(command) == "apply" ? "a.obj" : "c.omt")});
        EXPECT_EQ(applied.status, 0) << applied.err;
        EXPECT_EQ(applied.err, "kalvex-cli: warning: morph target 2 \"rest\" has no "
                               "displacements; it is skipped\n");
    }
    // The mesh without targets is reached by its name, and a name that is not there is told
    // with the ones that are.
    test::RunResult stand =
        run({"import", scene, "-o", path("s.obj"), "--targets", path("s.lmt"), "--mesh", "Stand"});
    EXPECT_EQ(stand.status, 0) << stand.err;
    EXPECT_EQ(stand.err, "");
    // "Head" is the beginning of the node name "Head_4", so this also shows that a partial name
    // does not match.
    test::RunResult missing =
        run({"import", scene, "-o", path("s.obj"), "--targets", path("s.lmt"), "--mesh", "Head"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no mesh or node named \"Head\" (meshes: \"Stand\"; nodes with "
                               "a mesh: \"Head_4\", \"Stand\")"),
              std::string::npos)
        << missing.err;
}

TEST_F(ImportCli, SeveralWeightsAfterOneWeightOption) {
    const std::string cube = kData + "/cube.obj";
    ASSERT_EQ(run({"create", cube, kData + "/cube_moved.obj", "-o", path("m.omt")}).status, 0);
    // Packing one file twice gives two records with equal displacements. With weights 1 and -0.5
    // the cube moves by half of them.
    ASSERT_EQ(run({"pack", path("m.omt"), path("m.omt"), "-o", path("mm.lmt")}).status, 0);
    ASSERT_EQ(run({"apply", cube, path("mm.lmt"), "-o", path("one.obj"), "--weight", "1",
                   "--weight", "-0.5"})
                  .status,
              0);
    // The second value follows without its own option and begins with a dash, yet has to be read
    // as a number and not as an option. Both the spaced and the "=" form must allow it.
    for (const std::vector<std::string>& weights :
         {std::vector<std::string>{"--weight", "1", "-0.5"},
          std::vector<std::string>{"--weight=1", "-0.5"}}) {
        std::vector<std::string> args = {"apply", cube, "-o", path("spread.obj")};
        args.insert(args.end(), weights.begin(), weights.end());
        args.push_back(path("mm.lmt")); // a file after the values is still a file
        test::RunResult result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        // Comparing the bytes with the run that repeated --weight shows that both spellings give
        // the same weights in the same order.
        EXPECT_EQ(slurp(dir / "spread.obj"), slurp(dir / "one.obj"));
    }
    // One value may serve several records, but three values for two records fit neither rule and
    // end as a usage error.
    test::RunResult three =
        run({"apply", cube, path("mm.lmt"), "-o", path("x.obj"), "--weight", "1", "0", "2"});
    EXPECT_EQ(three.status, 2);
    EXPECT_NE(three.err.find("3 --weight values for 2 morph targets"), std::string::npos);
}

} // namespace
} // namespace kalvex
