// End-to-end runs of the built kalvex-cli: mirror, split and combine.
#include "formats/lmt_format.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

namespace fs = std::filesystem;

using test::kCli;
// Directory of the bundled head.obj and its smile and blink shapes; the tests append the slash and
// the file name themselves.
const std::string kExamples = KALVEX_EXAMPLES;

using test::slurp;
using test::spit;

// A 5 x 3 grid symmetric across x = 0: vertex 1 + 5y + i at x = i - 2, y.
std::string gridObj() {
    // Vertices go out row by row with x running fastest, which gives 5 * 3 = 15 of them. The
    // tests' expected indices rest on this order.
    std::string text;
    for (int y = 0; y < 3; ++y)
        for (int x = -2; x <= 2; ++x)
            text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    // Two rows of four quads. OBJ counts from 1, so y = 0, i = 1 gives "f 1 2 7 6": two neighbours
    // of one row, then the two above them in reverse, which keeps the corners in order around the
    // quad.
    for (int y = 0; y < 2; ++y)
        for (int i = 1; i <= 4; ++i)
            text += "f " + std::to_string(y * 5 + i) + " " + std::to_string(y * 5 + i + 1) + " " +
                    std::to_string(y * 5 + i + 6) + " " + std::to_string(y * 5 + i + 5) + "\n";
    return text;
}

// A record on the grid: (index, delta) pairs, each at its grid position.
std::string omt(const std::vector<std::pair<int, std::string>>& moves, int basept = 15) {
    // The three blocks are built side by side because a record matches them by order: the nth v, d
    // and i line belong to the same vertex. Indices count from 0 here, one less than in the OBJ,
    // so index 8 lies at x = 8 % 5 - 2 = 1, y = 8 / 5 = 1.
    std::string v, d, i;
    for (const auto& [index, delta] : moves) {
        v += "v " + std::to_string(index % 5 - 2) + " " + std::to_string(index / 5) + " 0\r\n";
        d += "d " + delta + "\r\n";
        i += "i " + std::to_string(index) + "\r\n";
    }
    // The default basept of 15 is the vertex count of the grid. A different count makes a record
    // that the commands refuse for this mesh.
    return "#Created by Kalvex\r\n\r\nbasept " + std::to_string(basept) +
           "\r\nsource grid.obj\r\ntarget shape.obj\r\n\r\n" + v + "\r\n" + d + "\r\n" + i;
}

// Gives each test its own grid and two records to edit, then runs the real program on them. Tests
// judge a run by its exit status, its two output streams and the files it leaves, which records()
// reads back.
struct EditRun : test::ScratchTest {
    void SetUp() override {
        ScratchTest::SetUp();
        spit(path("grid.obj"), gridObj());
        // One-sided: vertices 8 (1, 1) and 14 (2, 2).
        spit(path("blink_L.omt"), omt({{8, "0 -0.5 0.25"}, {14, "0.1 0 0"}}));
        // Both sides and the centre.
        spit(path("smile.omt"), omt({{6, "0 1 0"}, {7, "0 1 0"}, {8, "0 1 0"}}));
    }
    test::RunResult run(const std::vector<std::string>& args) const {
        return test::runProgram(kCli, args, dir);
    }
    MorphTargetList records(const std::string& file) const {
        // EXPECT rather than ASSERT, because a gtest ASSERT can only return from a void function.
        // After a failed read the list still goes back, so callers assert its size before they
        // index it.
        MorphTargetList list;
        FileResult read = readLmt(list, path(file));
        EXPECT_TRUE(read) << read.error;
        return list;
    }
};

TEST_F(EditRun, MirrorSwapsTheSideAndReportsPartners) {
    test::RunResult r = run(
        {"mirror", path("grid.obj"), path("blink_L.omt"), path("smile.omt"), "-o", path("m.lmt")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The name follows the side suffix: blink_L becomes blink_R, while smile has no side and gets
    // _mirror. All 15 vertices find a partner by position, the ones on x = 0 being their own.
    EXPECT_EQ(r.out, "*** Mirror MT ***\nblink_R: 2/15\nsmile_mirror: 3/15\n"
                     "Mirror partners: 15, by surface: 0, none: 0\n\n");
    MorphTargetList list = records("m.lmt");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "blink_R");
    // Vertex 8 at (1, 1) reflects to (-1, 1), which is 1 * 5 + 1 = 6, and 14 at (2, 2) to (-2, 2),
    // which is 10. The delta of the second one changes sign in x only.
    EXPECT_EQ(list[0].indices, (std::vector<int32_t>{6, 10}));
    EXPECT_EQ(list[0].deltas[1], (Vector3{-0.1f, 0, 0}));
    EXPECT_EQ(list[0].source, "grid.obj");
    EXPECT_EQ(list[0].target, "shape.obj");

    // One record may go to a single file.
    r = run({"mirror", path("grid.obj"), path("blink_L.omt"), "-o", path("blink_R.omt")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The index lines are looked for with their CRLF ends and directly after each other, so an
    // extra or reordered index between them would fail.
    EXPECT_NE(slurp(path("blink_R.omt")).find("i 6\r\ni 10\r\n"), std::string::npos);
}

TEST_F(EditRun, SplitWritesLeftThenRightPerRecord) {
    // With a falloff of 0 there is no blend zone around the centre: a vertex belongs wholly to its
    // side, and only those at x = 0 are divided.
    test::RunResult r = run({"split", path("grid.obj"), path("smile.omt"), path("blink_L.omt"),
                             "--falloff", "0", "-o", path("s.lmt")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The side is added to the whole name, hence blink_L_L. blink_L has nothing on the right, so
    // its right half is empty, which is a warning and not an error.
    EXPECT_EQ(
        r.out,
        "*** Split MT ***\nsmile_L: 2/15\nsmile_R: 2/15\nblink_L_L: 2/15\nblink_L_R: 0/15\n\n");
    EXPECT_NE(r.err.find("kalvex-cli: warning: blink_L_R keeps no vertex"), std::string::npos)
        << r.err;
    MorphTargetList list = records("s.lmt");
    ASSERT_EQ(list.size(), 4u);
    // Left is +x: smile moves 6, 7 and 8 at x = -1, 0 and 1, so the left half keeps 7 and 8 and
    // the right half 6 and 7. The delta of 7 is halved from 1 to 0.5 in each, so that both halves
    // together give the smile again.
    EXPECT_EQ(list[0].indices, (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(list[0].deltas[0], (Vector3{0, 0.5f, 0})); // the centre line shared
    EXPECT_EQ(list[1].indices, (std::vector<int32_t>{6, 7}));
    // The empty half is still written, which keeps two records per input in the list.
    EXPECT_TRUE(list[3].indices.empty());
}

TEST_F(EditRun, CombineEqualsApplyThenCreate) {
    const std::string head = kExamples + "/head.obj";
    ASSERT_EQ(run({"create", head, kExamples + "/head_smile.obj", "-o", path("smile.omt")}).status,
              0);
    // Two routes to the same shape are compared: combine writes the mix directly, while apply
    // writes a mesh from which create takes the record again. Both get the same file twice and the
    // same single weight.
    test::RunResult r = run({"combine", head, path("smile.omt"), path("smile.omt"), "--weight",
                             "0.25", "--name", "half", "-o", path("mix.lmt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "*** Combine MT ***\nhalf: 274/2721\n\n");
    ASSERT_EQ(run({"apply", head, path("smile.omt"), path("smile.omt"), "--weight", "0.25", "-o",
                   path("mixed.obj")})
                  .status,
              0);
    ASSERT_EQ(run({"create", head, path("mixed.obj"), "-o", path("created.omt")}).status, 0);
    MorphTargetList mix = records("mix.lmt");
    ASSERT_EQ(mix.size(), 1u);
    EXPECT_EQ(mix[0].name, "half");
    // No target mesh exists for a mix, so the name given by --name stands in its place. The source
    // is the bare file name, without the directory.
    EXPECT_EQ(mix[0].target, "half");
    EXPECT_EQ(mix[0].source, "head.obj");
    // An .omt carries no name line, so one is put in front to let records() read it as a list of
    // one.
    spit(path("created.lmt"), "morphtarget half\r\n" + slurp(path("created.omt")));
    MorphTargetList created = records("created.lmt");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(mix[0].indices, created[0].indices);
    EXPECT_EQ(mix[0].vertices, created[0].vertices);
    // The OBJ that apply writes holds six decimals; the mix is made from the exact shape.
    ASSERT_EQ(mix[0].deltas.size(), created[0].deltas.size());
    for (size_t m = 0; m < mix[0].deltas.size(); ++m) {
        // Six decimals round a coordinate by at most 0.0000005; the tolerance of 2e-6 leaves the
        // rest to float arithmetic.
        EXPECT_NEAR(mix[0].deltas[m].x, created[0].deltas[m].x, 2e-6) << m;
        EXPECT_NEAR(mix[0].deltas[m].y, created[0].deltas[m].y, 2e-6) << m;
        EXPECT_NEAR(mix[0].deltas[m].z, created[0].deltas[m].z, 2e-6) << m;
    }
}

TEST_F(EditRun, BundledBlinkMirrorsToTheOtherEyeAndSmileSplits) {
    const std::string head = kExamples + "/head.obj";
    ASSERT_EQ(
        run({"create", head, kExamples + "/head_blink_L.obj", "-o", path("blink_L.omt")}).status,
        0);
    test::RunResult r = run({"mirror", head, path("blink_L.omt"), "-o", path("blink.lmt")});
    ASSERT_EQ(r.status, 0) << r.err;
    MorphTargetList blinks = records("blink.lmt");
    ASSERT_EQ(blinks.size(), 1u);
    const MorphTarget& right = blinks[0];
    EXPECT_EQ(right.name, "blink_R");
    MorphTargetList left;
    // records() expects a list file, so the single .omt is read with the other reader.
    ASSERT_TRUE(readMorphTargetFile(left, path("blink_L.omt")));
    ASSERT_EQ(right.indices.size(), left[0].indices.size());
    for (size_t m = 0; m < right.indices.size(); ++m) {
        // Checked on every moved vertex, so one that stayed on the wrong side of the face shows up
        // by its place in the record.
        EXPECT_LT(right.vertices[m].x, 0.0f) << m; // the left eye lies on +x
        EXPECT_GT(left[0].vertices[m].x, 0.0f) << m;
    }

    ASSERT_EQ(run({"create", head, kExamples + "/head_smile.obj", "-o", path("smile.omt")}).status,
              0);
    // No --falloff here, so this run covers the default on a real head.
    r = run({"split", head, path("smile.omt"), "-o", path("halves.lmt")});
    ASSERT_EQ(r.status, 0) << r.err;
    MorphTargetList halves = records("halves.lmt");
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[0].name, "smile_L");
    EXPECT_EQ(halves[1].name, "smile_R");
    for (const MorphTarget& half : halves)
        EXPECT_FALSE(half.indices.empty()) << half.name;
}

TEST_F(EditRun, RefusesWithNothingWritten) {
    spit(path("empty.obj"), "# nothing\n");
    spit(path("empty.lmt"), "#Created by Kalvex\r\n");
    spit(path("bare.omt"), "#Created by Kalvex\r\n\r\nbasept 1\r\n"); // content, no displacement
    spit(path("other.omt"), omt({{8, "0 1 0"}}, 20));
    spit(path("top.omt"), omt({{12, "0 1 0"}})); // its reflection across y = 0 is no vertex
    // The message is only a part of the expected error text, enough to tell that the run failed
    // for the intended reason and not for another one that also exits with 1.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string grid = path("grid.obj");
    const std::string out = path("out.lmt");
    // Each case breaks one thing and keeps the rest valid. The weight of 0 cancels the whole
    // smile, and the last case fails on the extension of its output alone.
    const Case cases[] = {
        {{"mirror", grid, path("other.omt"), "-o", out}, "made on a mesh of 20 vertices"},
        {{"split", grid, path("other.omt"), "-o", out}, "made on a mesh of 20 vertices"},
        {{"combine", grid, path("other.omt"), "-o", out}, "--by-position"},
        {{"mirror", path("empty.obj"), path("smile.omt"), "-o", out}, "empty.obj: no vertices"},
        {{"split", grid, path("empty.lmt"), "-o", out}, "empty.lmt: no morph-target data"},
        {{"mirror", grid, path("bare.omt"), "-o", out}, "has no displacements"},
        {{"mirror", grid, path("top.omt"), "--axis", "y", "-o", out}, "keeps a vertex"},
        {{"combine", grid, path("smile.omt"), "--weight", "0", "-o", out}, "moves no vertex"},
        {{"mirror", grid, path("smile.omt"), "-o", path("out.obj")}, "must be an .omt or .lmt"},
    };
    for (const Case& c : cases) {
        test::RunResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The cases share the same output paths, so a file left by one would fail the ones after
        // it too; the message tells which came first.
        EXPECT_FALSE(fs::exists(out) || fs::exists(path("out.obj"))) << c.message;
    }
}

TEST_F(EditRun, UsageErrorsAndHelp) {
    const std::string grid = path("grid.obj");
    // Mistakes that show in the command line itself. An .omt holds one record, so neither two
    // mirrored records nor the two halves of a split fit in it; three weights match neither one
    // for all nor one for each of two targets.
    const std::vector<std::vector<std::string>> usage = {
        {"mirror", grid, path("smile.omt"), path("blink_L.omt"), "-o", path("out.omt")},
        {"split", grid, path("smile.omt"), "-o", path("out.omt")},
        {"split", grid, path("smile.omt"), "--axis", "w", "-o", path("out.lmt")},
        {"split", grid, path("smile.omt"), "--falloff", "-1", "-o", path("out.lmt")},
        {"split", grid, path("smile.omt"), "--falloff", "inf", "-o", path("out.lmt")},
        {"mirror", grid, path("smile.omt"), "--distance", "nan", "-o", path("out.lmt")},
        {"combine", grid, path("smile.omt"), path("blink_L.omt"), "--weight", "1", "--weight", "2",
         "--weight", "3", "-o", path("out.lmt")},
        {"mirror"},
    };
    for (const auto& args : usage) {
        test::RunResult r = run(args);
        // Status 2 together with the usage text sets these apart from refused files, which exit
        // with 1.
        EXPECT_EQ(r.status, 2) << args.size() << ": " << r.err;
        EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(path("out.omt")) || fs::exists(path("out.lmt")));
    }
    for (const char* command : {"mirror", "split", "combine"}) {
        test::RunResult r = run({command, "--help"});
        // Help must win over the missing required arguments, and it goes to the standard output
        // with status 0.
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.out.find("-o,--output"), std::string::npos) << command << r.out;
    }
}

} // namespace
} // namespace kalvex
