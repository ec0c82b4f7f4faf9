// End-to-end runs of the built kalvex-cli: info.
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kalvex {
namespace {

namespace fs = std::filesystem;

using test::kCli;
// Sample files are read from here in place; a test that needs one under another name or without
// its neighbours copies it to the scratch folder first.
const std::string kData = KALVEX_TEST_DATA;

using CliResult = test::RunResult;

// A thin fixture: each test starts the real program and judges it by status, stdout and stderr
// alone.
class InfoCommand : public test::ScratchTest {
protected:
    CliResult run(const std::vector<std::string>& args) const {
        return test::runProgram(kCli, args, dir);
    }
};

TEST_F(InfoCommand, PrintsTheLoadReport) {
    CliResult r = run({"info", kData + "/box.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The whole report is compared, spaces and closing blank line included. Faces that belong to
    // no named group or material are counted under "(NoName)".
    EXPECT_EQ(r.out, "*** Load OBJ File ***\n<box.obj>\n Vertex: 8\n UV    : 0\n Face  : 6\n"
                     "Group: 1\n  : (NoName)\nMaterial: 1\n  : (NoName)\n\n");
}

// The library's one definition ("red") is not selected, so it colours the catch-all "(NoName)".
TEST_F(InfoCommand, PrintsJson) {
    CliResult r = run({"info", "--json", kData + "/box.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The raw text is compared here, not parsed JSON, so the order of the keys and the line breaks
    // are part of what is fixed.
    EXPECT_EQ(r.out, "{\"name\": \"box.obj\", \"mtllib\": \"box.mtl\",\n"
                     " \"counts\": {\"vertices\": 8, \"texcoords\": 0, \"normals\": 0, "
                     "\"faces\": 6},\n"
                     " \"groups\": [{\"name\": \"(NoName)\", \"faces\": [0, 1, 2, 3, 4, 5]}],\n"
                     " \"materials\": [{\"name\": \"(NoName)\", \"ambient\": [0.2, 0.2, 0.2, 1], "
                     "\"diffuse\": [1, 0, 0, 1], \"specular\": [0, 0, 0, 1], "
                     "\"shininess\": 0}]}\n");
}

TEST_F(InfoCommand, GeometryFloatsReadBackExactly) {
    CliResult r = run({"info", kData + "/box.obj", "--json", "--geometry"});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json json = nlohmann::json::parse(r.out);
    ASSERT_EQ(json["positions"].size(), 8u);
    // 0.1 has no exact binary form. The text must be precise enough that reading it gives the same
    // float again, while the next check wants no more digits than that takes.
    EXPECT_EQ(json["positions"][7][0].get<float>(), 0.1f);
    EXPECT_NE(r.out.find("[0.1, 1, 1]"), std::string::npos); // the shortest form
    // A model without texture coordinates still gets the key, with an empty array.
    EXPECT_EQ(json["texcoords"], nlohmann::json::array());
    // Indices are printed from 0, whereas an OBJ file counts from 1: the face 0, 3, 2, 1 is "f 1 4
    // 3 2" there.
    EXPECT_EQ(json["faces"][0], nlohmann::json::parse(R"({"v": [0, 3, 2, 1], "vt": [],
                                                          "vn": [], "material": 0})"));
    EXPECT_EQ(json["counts"]["faces"], 6);
}

TEST_F(InfoCommand, ShiftJisNamesAreDecodedAndWarningsGoToStderr) {
    CliResult r = run({"info", kData + "/sjis.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  : 顔\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  : 肌\n"), std::string::npos) << r.out;
    // A bad face is dropped and told with file and line, but the run still succeeds with the rest
    // of the model.
    EXPECT_EQ(r.err, "kalvex-cli: warning: " + kData +
                         "/sjis.obj:9: 1 face left out: an index lies outside the table read so "
                         "far (the first on this line)\n");
    CliResult json = run({"info", kData + "/sjis.obj", "--json"});
    ASSERT_EQ(json.status, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out)["groups"][0]["name"], "顔");
}

TEST_F(InfoCommand, AMissingLibraryIsAWarning) {
    // The copy leaves box.mtl behind, and the library is looked for beside the OBJ, so it cannot
    // be found. The capital extension has to be accepted too.
    fs::copy_file(kData + "/box.obj", dir / "lonely.OBJ");
    CliResult r = run({"info", (dir / "lonely.OBJ").string()});
    EXPECT_EQ(r.status, 0);
    // Only the start of the message is fixed; what follows the path is left open.
    EXPECT_EQ(r.err.rfind("kalvex-cli: warning: cannot open " + (dir / "box.mtl").string(), 0), 0u)
        << r.err;
}

// errStart is compared with the beginning of stderr, not searched for within it.
struct FailureCase {
    std::vector<std::string> args;
    int status;
    std::string errStart;
};

TEST_F(InfoCommand, FailuresAndUsageErrors) {
    // Status 1 is for files that cannot be used, 2 for wrong command lines. --geometry without
    // --json is among the latter.
    const FailureCase cases[] = {
        {{"info", kData + "/box.mtl"}, 1, "kalvex-cli: " + kData + "/box.mtl: not an OBJ file"},
        {{"info", kData + "/none.obj"},
         1,
         "kalvex-cli: cannot open " + kData + "/none.obj: No such file or directory\n"},
        {{"info", kData + "/vp.obj"},
         1,
         "kalvex-cli: " + kData + "/vp.obj:2: unsupported statement \"vp\"\n"},
        {{"info"}, 2, ""},
        {{"info", kData + "/box.obj", "--bogus"}, 2, ""},
        {{"info", kData + "/box.obj", "--geometry"}, 2, ""},
        {{}, 2, ""},
    };
    for (const FailureCase& c : cases) {
        CliResult r = run(c.args);
        // back() on an empty vector is undefined, and the last case has no arguments at all, hence
        // the placeholder.
        std::string what = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << what << ": " << r.err;
        EXPECT_FALSE(r.err.empty()) << what;
        EXPECT_EQ(r.out, "") << what;
    }
}

TEST_F(InfoCommand, Help) {
    CliResult r = run({"info", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--geometry"), std::string::npos);
}

} // namespace
} // namespace kalvex
