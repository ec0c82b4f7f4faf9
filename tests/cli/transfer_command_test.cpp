// End-to-end runs of the built kalvex-cli transfer.
#include "formats/lmt_format.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

namespace fs = std::filesystem;

using test::kCli;
const std::string kExamples = KALVEX_EXAMPLES;

using test::slurp;
using test::spit;

// The unit cube with its corners in `order` (a permutation of 0..7), corner 6 raised by `lift`;
// `dx` moves every corner along x.
std::string cubeObj(const std::vector<int>& order, float lift = 0.0f, float dx = 0.0f) {
    // Corners 0 to 3 go round the side at z = 0 and 4 to 7 stand above them at z = 1, so corner 6
    // is (1, 1, 1). Its lift is added to y: a lift of 0.5 puts it at (1, 1.5, 1).
    const float corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    std::string text;
    // The inverse of `order`, with OBJ's numbering from 1: where[c] is the vertex number of corner
    // c. In kReversed corner 6 stands at k = 1, so where[6] is 2. A corner missing from `order`
    // would keep 0, which no OBJ vertex has.
    std::vector<int> where(8);
    for (size_t k = 0; k < 8; ++k) {
        const auto c = static_cast<size_t>(order[k]);
        where[c] = static_cast<int>(k) + 1;
        text += "v " + std::to_string(corners[c][0] + dx) + " " +
                std::to_string(corners[c][1] + (c == 6 ? lift : 0.0f)) + " " +
                std::to_string(corners[c][2]) + "\n";
    }
    // Listed by corner and translated through `where`, so each order gives the same solid with the
    // same winding, counterclockwise seen from outside.
    const size_t faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    for (const auto& f : faces)
        text += "f " + std::to_string(where[f[0]]) + " " + std::to_string(where[f[1]]) + " " +
                std::to_string(where[f[2]]) + " " + std::to_string(where[f[3]]) + "\n";
    return text;
}

const std::vector<int> kIdentity = {0, 1, 2, 3, 4, 5, 6, 7};
// Vertex k is corner 7 - k here.
const std::vector<int> kReversed = {7, 6, 5, 4, 3, 2, 1, 0};

struct Transfer : test::ScratchTest {
    test::RunResult run(const std::vector<std::string>& args) const {
        return test::runProgram(kCli, args, dir);
    }
    // cube.obj, lifted.obj and lift.omt (corner 6 raised by 0.5) in the test folder.
    void makeLift() {
        spit(path("cube.obj"), cubeObj(kIdentity));
        spit(path("lifted.obj"), cubeObj(kIdentity, 0.5f));
        // The program itself makes the record from the difference of the two cubes. It is named
        // after the output file, which is why the reports say lift, while lifted.obj stays
        // recorded as its target.
        const test::RunResult r =
            run({"create", path("cube.obj"), path("lifted.obj"), "-o", path("lift.omt")});
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST_F(Transfer, OntoTheSameMeshWritesTheRecordAgain) {
    makeLift();
    const test::RunResult r = run({"transfer", path("cube.obj"), path("lift.omt"), "--to",
                                   path("cube.obj"), "-o", path("out.omt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "*** Transfer MT ***\nlift: 1/8\nout of reach: 0/8 vertices\n\n");
    // Comparing whole files covers the header names as well as the displacements, so even a small
    // interpolation error in the written digits would show.
    EXPECT_EQ(slurp(path("out.omt")), slurp(path("lift.omt")));
}

TEST_F(Transfer, ListOntoAReorderedMeshKeepsTheRecordsInOrder) {
    makeLift();
    // The same record packed twice: the transfer must keep both and not merge equal ones.
    ASSERT_EQ(run({"pack", path("lift.omt"), path("lift.omt"), "-o", path("two.lmt")}).status, 0);
    spit(path("reversed.obj"), cubeObj(kReversed));
    // Both cubes fill the same space, so all eight vertices stay in reach even with a distance
    // limit of 0.1 and without filling.
    const test::RunResult r =
        run({"transfer", path("cube.obj"), path("two.lmt"), "--to", path("reversed.obj"), "-o",
             path("out.lmt"), "--max-angle", "60", "--max-distance", "0.1", "--no-fill"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "*** Transfer MT ***\nlift: 1/8\nlift: 1/8\nout of reach: 0/8 vertices\n\n");
    MorphTargetList list;
    ASSERT_TRUE(readLmt(list, path("out.lmt")));
    ASSERT_EQ(list.size(), 2u);
    for (const MorphTarget& record : list) {
        EXPECT_EQ(record.indices, std::vector<int32_t>{1}); // corner 6 is vertex 1 there
        // The source name changes to the mesh the record now fits; the target name still tells
        // which shape it came from.
        EXPECT_EQ(record.source, "reversed.obj");
        EXPECT_EQ(record.target, "lifted.obj");
    }
}

TEST_F(Transfer, RefusesWhatCannotBeTransferred) {
    makeLift();
    std::string points = cubeObj(kIdentity);
    points.resize(points.find("f ")); // the cube's eight vertices without its faces
    spit(path("points.obj"), points);
    spit(path("empty.obj"), "# nothing\n");
    // A list with its heading line and no record, which is refused rather than transferred to an
    // empty list.
    spit(path("empty.lmt"), "#Created by Kalvex\r\n");
    // Moved by 10 along x, this cube begins at x = 10 while the other ends at x = 1. The gap of 9
    // is far over the limit of 0.5 used below, so no vertex is in reach.
    spit(path("far.obj"), cubeObj(kIdentity, 0.0f, 10.0f));
    const std::string smile = path("smile.omt");
    // A record made on the example head, whose vertex count is not the cube's 8.
    ASSERT_EQ(
        run({"create", kExamples + "/head.obj", kExamples + "/head_smile.obj", "-o", smile}).status,
        0);
    const std::string cube = path("cube.obj"), lift = path("lift.omt"), out = path("out.lmt");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 1 stands for files that cannot be used, by content or by output name; status 2 stands
    // for options that are missing, out of range or at odds with the number of records.
    const Case cases[] = {
        {{cube, smile, "--to", cube, "-o", out}, 1, "was made on a mesh of"},
        {{path("points.obj"), lift, "--to", cube, "-o", out}, 1, "points.obj has no faces"},
        {{cube, lift, "--to", path("empty.obj"), "-o", out}, 1, "empty.obj: no vertices"},
        {{cube, path("empty.lmt"), "--to", cube, "-o", out}, 1, "empty.lmt: no morph-target data"},
        {{cube, lift, "--to", path("far.obj"), "-o", out, "--max-distance", "0.5", "--no-fill"},
         1,
         "no morph target keeps a vertex of far.obj"},
        {{cube, lift, "--to", cube, "-o", path("out.obj")}, 1, "must be an .omt or .lmt"},
        {{cube, lift, "--to", lift, "-o", out}, 1, "not an OBJ file"},
        {{cube, lift, lift, "--to", cube, "-o", path("out.omt")}, 2, "write an .lmt file"},
        {{cube, lift, "--to", cube, "-o", out, "--max-angle", "200"}, 2, "--max-angle"},
        {{cube, lift, "-o", out}, 2, "--to"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"transfer"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::RunResult r = run(args);
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("kalvex-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
        // The cases name three different outputs, and a refusal may leave none of them behind.
        EXPECT_FALSE(fs::exists(out) || fs::exists(path("out.omt")) || fs::exists(path("out.obj")))
            << c.message;
    }
    // Asked-for help goes to standard output with status 0, unlike the refusals, which leave
    // standard output empty.
    const test::RunResult help = run({"transfer", "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--to", "--by-position", "--distance", "--max-distance", "--max-angle", "--no-fill"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

} // namespace
} // namespace kalvex
