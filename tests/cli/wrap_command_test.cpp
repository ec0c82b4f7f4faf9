// End-to-end runs of the built kalvex-cli wrap.
#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"
#include "support/scratch.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace kalvex {
namespace {

using test::kCli;
using test::slurp;
using test::spit;

// Used both to write the cubes and to compute the expected result. Entry v is OBJ vertex v + 1,
// while landmark files count from 0 and use v itself.
const float kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                              {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// The similarity the target cube is made with: x2, turned 30 degrees about y, moved.
std::array<float, 3> placed(const float* p) {
    // Scale first, then turn, then move; another order would give another place. Corner 1 at (1,
    // 0, 0) becomes (2, 0, 0), turns to (1.732, 0, -1) and ends at (4.732, -1, -0.5).
    const double a = 30.0 * 3.14159265358979323846 / 180.0;
    const double x = 2 * p[0], y = 2 * p[1], z = 2 * p[2];
    return {static_cast<float>(std::cos(a) * x + std::sin(a) * z + 3), static_cast<float>(y - 1),
            static_cast<float>(-std::sin(a) * x + std::cos(a) * z + 0.5)};
}

// The unit cube with a texture coordinate per corner, one normal per side (hard edges), two
// groups and two materials; `place` moves the corners.
template <class Place> std::string cubeObj(const Place& place) {
    // The library file is named without a folder, so cube.mtl has to lie beside the OBJ file;
    // makeCubes writes it there.
    std::string text = "mtllib cube.mtl\n";
    for (const auto& c : kCorners) {
        const std::array<float, 3> p = place(c);
        text += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " +
                std::to_string(p[2]) + "\n";
    }
    // Made from x and z, so corners 0 and 3 have equal values but still a line each. That keeps
    // texture coordinate numbers equal to vertex numbers, and a face can write the same number for
    // both.
    for (const auto& c : kCorners)
        text += "vt " + std::to_string(c[0]) + " " + std::to_string(c[2]) + "\n";
    // In the order of the faces below, so face f uses normal f + 1: the first face lies at z = 0
    // and looks along -z.
    text += "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 0 1 0\nvn 1 0 0\nvn -1 0 0\n";
    const int faces[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5},
                             {3, 4, 8, 7}, {2, 3, 7, 6}, {1, 5, 8, 4}};
    // Faces 0 to 2 belong to front and red, faces 3 to 5 to back and blue, because OBJ's group and
    // material lines hold until the next one. The first face reads "f 1/1/1 4/4/1 3/3/1 2/2/1".
    for (int f = 0; f < 6; ++f) {
        if (f == 0)
            text += "g front\nusemtl red\n";
        if (f == 3)
            text += "g back\nusemtl blue\n";
        text += "f";
        for (int c : faces[f])
            text.append(" ")
                .append(std::to_string(c))
                .append("/")
                .append(std::to_string(c))
                .append("/")
                .append(std::to_string(f + 1));
        text += "\n";
    }
    return text;
}

struct Wrap : test::ScratchTest {
    test::RunResult run(const std::vector<std::string>& args) const {
        return test::runProgram(kCli, args, dir);
    }
    // Writes source, target and landmarks. Source and target differ by the `placed` similarity, so
    // the right answer for a fitted vertex can be computed exactly.
    void makeCubes() {
        spit(path("cube.obj"), cubeObj([](const float* p) {
                 return std::array<float, 3>{p[0], p[1], p[2]};
             }));
        spit(path("cube.mtl"), "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
        spit(path("placed.obj"), cubeObj(placed));
        // Corners 0, 1, 3 and 6 do not lie in one plane, so the pairs settle scale, turn and move
        // without leaving a mirror image open. The remarks also exercise the comments a landmark
        // file may hold.
        spit(path("pairs.txt"), "# corners\n0 0\n1 1\n3 3\n6 6  # the far corner\n");
    }
};

TEST_F(Wrap, FitsSourceOntoTheTargetKeepingItsFacesUvsGroupsAndMaterials) {
    makeCubes();
    const test::RunResult r = run({"wrap", path("cube.obj"), "--to", path("placed.obj"),
                                   "--landmarks", path("pairs.txt"), "-o", path("fitted.obj")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "*** Wrap ***\n");
    // The target is an exact similarity of the source, so four pairs leave no residual at the five
    // decimals printed.
    EXPECT_NE(r.out.find("landmarks: 4, residual RMS 0.00000, max 0.00000\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("distance to the target's surface (8 skin vertices): RMS 0.00000, 95th "
                         "percentile 0.00000, max 0.00000\n"),
              std::string::npos)
        << r.out;

    CModel source, fitted;
    ASSERT_TRUE(readObj(source, path("cube.obj")));
    ASSERT_TRUE(readObj(fitted, path("fitted.obj")));
    // A wrap moves vertices and turns normals, nothing else: faces, texture coordinates, groups
    // and materials must come through from the source as they were.
    EXPECT_EQ(fitted.faces, source.faces);
    EXPECT_EQ(fitted.texCoords, source.texCoords);
    ASSERT_EQ(fitted.groups.size(), source.groups.size());
    // Groups are held through pointers, so the objects behind them are compared; the pointers of
    // two models would differ in any case.
    for (size_t g = 0; g < fitted.groups.size(); ++g)
        EXPECT_EQ(*fitted.groups[g], *source.groups[g]);
    EXPECT_EQ(fitted.materials, source.materials);
    ASSERT_EQ(fitted.positions.size(), 8u);
    // The tolerance of 1e-4 leaves room for the six decimals the cubes were written with and for
    // float rounding in the fit.
    for (size_t v = 0; v < 8; ++v) {
        const std::array<float, 3> p = placed(kCorners[v]);
        EXPECT_NEAR(fitted.positions[v].x, p[0], 1e-4) << v;
        EXPECT_NEAR(fitted.positions[v].y, p[1], 1e-4) << v;
        EXPECT_NEAR(fitted.positions[v].z, p[2], 1e-4) << v;
    }
    // The side normals turned with the cube: the front's -z is now (-sin 30, 0, -cos 30).
    EXPECT_NEAR(fitted.normals[0].x, -0.5f, 1e-4);
    EXPECT_NEAR(fitted.normals[0].z, -std::sqrt(3.0f) / 2, 1e-4);
    // The +y side looks along the axis of the turn, so its normal stays put. It also stays at
    // length 1, although the cube was doubled.
    EXPECT_NEAR(fitted.normals[3].y, 1.0f, 1e-4);
}

TEST_F(Wrap, RefusesBadInputWithoutWritingAnything) {
    makeCubes();
    // One pair fewer than the minimum of three.
    spit(path("two.txt"), "0 0\n1 1\n");
    spit(path("range.txt"), "0 0\n1 1\n\n3 8\n");
    spit(path("text.txt"), "0 0\n1 one\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    // Each entry holds just what is added to the common command line. none.txt is never written,
    // so that landmark file cannot be opened. In the stiffness case 1,5 the low value exceeds the
    // high one, and 0 iterations is one below the allowed range.
    const std::vector<Case> cases = {
        {{"--landmarks", path("two.txt")},
         1,
         "kalvex-cli: " + path("two.txt") +
             ": a wrap needs at least 3 landmark pairs, and there are 2\n"},
        {{"--landmarks", path("range.txt")},
         1,
         "kalvex-cli: " + path("range.txt") + ":4: target vertex 8 is out of range (" +
             path("placed.obj") + " has 8 vertices, numbered from 0)\n"},
        {{"--landmarks", path("text.txt")},
         1,
         "kalvex-cli: " + path("text.txt") +
             ":2: expected two vertex numbers (SOURCE_VERTEX TARGET_VERTEX), found \"one\"\n"},
        {{"--landmarks", path("none.txt")}, 1, ""},
        {{"--landmarks", path("pairs.txt"), "--stiffness", "1,5"},
         2,
         "kalvex-cli: --stiffness takes HIGH,LOW: finite numbers above 0 with HIGH at least "
         "LOW, not 1,5\n"},
        {{"--landmarks", path("pairs.txt"), "--iterations", "0"},
         2,
         "kalvex-cli: --iterations must be from 1 to 1000, not 0\n"},
        {{"--landmarks", path("pairs.txt"), "--max-angle", "200"}, 2, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"wrap", path("cube.obj"),  "--to", path("placed.obj"),
                                         "-o",   path("fitted.obj")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::RunResult r = run(args);
        // The second argument is the landmark file, which tells most failing cases apart.
        EXPECT_EQ(r.status, c.status) << c.args[1];
        if (!c.error.empty()) { // a usage error's first line: the usage follows
            EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.error);
        }
        EXPECT_FALSE(std::filesystem::exists(path("fitted.obj"))) << c.args[1];
    }
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

// Without a slash at its end, so each use adds "/name".
const std::string kWrapData = std::string(KALVEX_EXAMPLES) + "/../tests/wrap/data/wrap";

struct RetargetAcross : test::ScratchTest {
    test::RunResult run(const std::vector<std::string>& args) const {
        return test::runProgram(kCli, args, dir);
    }
    // nose.omt: the head's nose tip raised by 0.05 (a bump of 0.1 around it).
    void makeNoseRecord() {
        CModel head;
        ASSERT_TRUE(readObj(head, kWrapData + "/head.obj"));
        for (Vector3& p : head.positions) {
            // Squared distance from the nose tip at (0, 0, 1.16), taken before p.y changes. The
            // bump falls off as a Gaussian: 0.05 at the tip, about 0.03 at distance 0.1 and under
            // 0.001 at distance 0.3.
            const float d = p.x * p.x + p.y * p.y + (p.z - 1.16f) * (p.z - 1.16f);
            p.y += 0.05f * std::exp(-d / (2 * 0.1f * 0.1f));
        }
        ASSERT_TRUE(writeObj(head, path("nose_up.obj")));
        // The raised head keeps the vertex order of head.obj, which lets the program take the
        // record as a plain difference vertex by vertex.
        const test::RunResult r =
            run({"create", kWrapData + "/head.obj", path("nose_up.obj"), "-o", path("nose.omt")});
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST_F(RetargetAcross, WrapsRetargetsOntoTheFitAndTransfersToTheOtherTopology) {
    makeNoseRecord();
    // With landmarks the one command runs three stages: it wraps the source onto the target,
    // retargets the record onto that fit, and transfers the result to the target's own vertices.
    // --keep-fitted saves the mesh between the stages.
    const test::RunResult r =
        run({"retarget", kWrapData + "/head.obj", path("nose.omt"), "--to",
             kWrapData + "/warped.obj", "--landmarks", kWrapData + "/pairs.txt", "-o",
             path("nose.lmt"), "--keep-fitted", path("fitted.obj")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* header : {"*** Wrap ***\n", "*** Retarget MT ***\nnose: ",
                               "*** Transfer MT ***\nnose: ", "out of reach: 0/4498 vertices\n"})
        EXPECT_NE(r.out.find(header), std::string::npos) << header << r.out;
    MorphTargetList list;
    ASSERT_TRUE(readLmt(list, path("nose.lmt")));
    ASSERT_EQ(list.size(), 1u);
    // The record has to belong to the target's 4498 vertices and no longer to those of the source
    // head.
    EXPECT_EQ(list[0].basept, 4498);
    EXPECT_EQ(list[0].source, "warped.obj");
    // The target's nose tip (pairs.txt: 1521 2516) rises as the head's did: the turn is about
    // the vertical, and the local space keeps the size.
    const auto at = std::find(list[0].indices.begin(), list[0].indices.end(), 2516);
    // Must hold before the next line: indices and deltas run in parallel, and the offset of end()
    // would read past the deltas.
    ASSERT_NE(at, list[0].indices.end());
    const Vector3& d = list[0].deltas[static_cast<size_t>(at - list[0].indices.begin())];
    EXPECT_NEAR(d.x, 0.0f, 0.01f);
    // The tolerance is a fifth of the 0.05 rise, which leaves room for the wrap and for
    // interpolation between two different meshes.
    EXPECT_NEAR(d.y, 0.05f, 0.01f);
    EXPECT_NEAR(d.z, 0.0f, 0.01f);
    CModel fitted;
    ASSERT_TRUE(readObj(fitted, path("fitted.obj")));
    // The fit has the source's 3238 vertices in the target's shape, not the target's 4498.
    EXPECT_EQ(fitted.positions.size(), 3238u);
}

// A record's deltas over all of a model's vertices.
std::vector<Vector3> fullDeltas(const MorphTarget& record, size_t count) {
    // Vertices a record does not list do not move, so they start at zero. Each index must be below
    // `count`, because the write is not range-checked.
    std::vector<Vector3> full(count, Vector3{0, 0, 0});
    for (size_t k = 0; k < record.indices.size(); ++k)
        full[static_cast<size_t>(record.indices[k])] = record.deltas[k];
    return full;
}

float length(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The lid gap at weight 1 against the open gap, measured along the vertical (z).
float closedGapRatio(const CModel& model, const std::vector<Vector3>& deltas, size_t upper,
                     size_t lower) {
    // 1 means the lids have not moved, 0 that they meet, and a negative value that they cross.
    // With an open gap of 1, an upper lid going down 0.9 and a lower one rising 0.05 leave 0.05.
    // The two vertices must differ in z, as the gap is the divisor.
    const float open = model.positions[upper].z - model.positions[lower].z;
    return (open + deltas[upper].z - deltas[lower].z) / open;
}

// make_blink_oracle.py: Suzanne's blink_L, chained onto Suzanne warped (x1.2) and
// voxel-remeshed, against the warp of the blink carried to the remeshed vertices. `--scale`: on
// a larger head the lid must come down farther to close the eye.
TEST_F(RetargetAcross, ChainedBlinkClosesTheRemeshedEye) {
    const std::string retargetData =
        std::string(KALVEX_EXAMPLES) + "/../tests/retarget/data/retarget";
    const std::string blinkData = std::string(KALVEX_EXAMPLES) + "/../tests/morph/data/blink";
    const test::RunResult r =
        run({"retarget", retargetData + "/suzanne.obj", retargetData + "/suzanne_expressions.lmt",
             "--to", blinkData + "/remeshed.obj", "--landmarks", blinkData + "/pairs.txt",
             "--scale", "-o", path("blink.lmt")});
    ASSERT_EQ(r.status, 0) << r.err;
    CModel target;
    ASSERT_TRUE(readObj(target, blinkData + "/remeshed.obj"));
    MorphTargetList chained, truth;
    ASSERT_TRUE(readLmt(chained, path("blink.lmt")));
    ASSERT_TRUE(readLmt(truth, blinkData + "/blink_truth.lmt"));
    // The source list holds several expressions, so the blink is looked up by name.
    const auto blink = std::find_if(chained.begin(), chained.end(),
                                    [](const MorphTarget& m) { return m.name == "blink_L"; });
    ASSERT_NE(blink, chained.end());
    const size_t count = target.positions.size();
    const std::vector<Vector3> got = fullDeltas(*blink, count);
    const std::vector<Vector3> want = fullDeltas(truth[0], count);
    // A flag per vertex, set from a file of vertex numbers and read until the input ends. at()
    // throws on a number outside the mesh instead of writing past the flags.
    std::vector<uint8_t> openEye(count, 0);
    std::ifstream eye(blinkData + "/open_eye.txt");
    for (size_t v = 0; eye >> v;)
        openEye.at(v) = 1;
    // `move` is the longest true displacement. The limits below are fractions of it, so they do
    // not depend on the size of the head.
    float move = 0, onSkin = 0, overEye = 0;
    double squares = 0;
    for (size_t v = 0; v < count; ++v) {
        move = std::max(move, length(want[v]));
        const float e =
            length(Vector3{got[v].x - want[v].x, got[v].y - want[v].y, got[v].z - want[v].z});
        // The reference picks which maximum this vertex can raise. Vertices over the open eye are
        // judged apart because they get a looser limit than the skin.
        float& worst = openEye[v] ? overEye : onSkin;
        worst = std::max(worst, e);
        squares += static_cast<double>(e) * e;
    }
    // Taken over every vertex, moved or not, which is why its limit of 0.012 is so much lower than
    // those for the worst single vertex.
    const double rms = std::sqrt(squares / static_cast<double>(count));
    // Measured: 0.11 of the move on the skin (where the blink falls off steeply, at the eye's
    // outer corner), 0.38 over the open eye, 0.008 RMS.
    EXPECT_LE(onSkin, 0.15f * move) << onSkin / move << " of the move";
    EXPECT_LE(overEye, 0.5f * move) << overEye / move << " of the move";
    EXPECT_LE(rms, 0.012 * move) << rms / move << " of the move";
    std::ifstream lids(blinkData + "/lids.txt");
    size_t upper = 0, lower = 0;
    // Both numbers must be read: left at 0 they would name the same vertex, and the gap ratio
    // would divide by zero.
    ASSERT_TRUE(lids >> upper >> lower);
    // Measured: 0.162 of the open gap, the truth's 0.166.
    const float closed = closedGapRatio(target, got, upper, lower);
    const float truthClosed = closedGapRatio(target, want, upper, lower);
    // Two different demands: the gap agrees with the truth within 0.03, and by itself it is under
    // a fifth of the open gap, so the eye really looks shut.
    EXPECT_NEAR(closed, truthClosed, 0.03f) << "truth " << truthClosed;
    EXPECT_LT(closed, 0.2f);
}

// A target with eyeballs of its own: its skin takes the fitted skin's motion only, its eyeballs
// the fitted eyeballs'.
TEST_F(RetargetAcross, SeparatePartsOfTheTargetFollowTheFittedParts) {
    CModel head;
    ASSERT_TRUE(readObj(head, kWrapData + "/head.obj"));
    // 1 + 47 * 64 + 1 = 3010, so vertices 0 to 3009 are skin and the rest up to 3237 are eyeballs.
    const size_t skin = 1 + 47 * 64 + 1; // make_wrap_oracle.py: the skin, then the eyeballs
    // Only the eyeballs shift sideways, by 0.02, so any movement of the skin in the result must
    // have leaked over from them.
    for (size_t v = skin; v < head.positions.size(); ++v)
        head.positions[v].x += 0.02f;
    ASSERT_TRUE(writeObj(head, path("look.obj")));
    test::RunResult r =
        run({"create", kWrapData + "/head.obj", path("look.obj"), "-o", path("look.omt")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string pairs;
    // The target is the source head itself, so each landmark is paired with itself and the result
    // can be checked vertex by vertex. All five numbers are below 3010 and so lie on the skin.
    for (int v : {1521, 100, 2000, 3000, 700})
        pairs += std::to_string(v) + " " + std::to_string(v) + "\n";
    spit(path("self.txt"), pairs);
    r = run({"retarget", kWrapData + "/head.obj", path("look.omt"), "--to", kWrapData + "/head.obj",
             "--landmarks", path("self.txt"), "-o", path("look.lmt")});
    ASSERT_EQ(r.status, 0) << r.err;
    MorphTargetList list;
    ASSERT_TRUE(readLmt(list, path("look.lmt")));
    ASSERT_EQ(list.size(), 1u);
    const std::vector<Vector3> d = fullDeltas(list[0], head.positions.size());
    for (size_t v = 0; v < head.positions.size(); ++v) {
        // The tolerance is a tenth of the shift. A skin vertex that picked up eyeball motion
        // fails, and so does an eyeball vertex that stayed still with the skin.
        ASSERT_NEAR(d[v].x, v < skin ? 0.0f : 0.02f, 0.002f) << v;
        ASSERT_NEAR(d[v].y, 0.0f, 0.002f) << v;
    }
}

TEST_F(RetargetAcross, RefusesBadLandmarksAndAFitWithoutThem) {
    makeNoseRecord();
    // The target's last vertex is 4497, so 4498 on the third line is the first number out of
    // range.
    spit(path("range.txt"), "0 0\n1 1\n2 4498\n");
    const std::vector<std::string> base = {
        "retarget", kWrapData + "/head.obj", path("nose.omt"), "--to", kWrapData + "/warped.obj",
        "-o",       path("out.lmt")};
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--landmarks", path("range.txt")});
    test::RunResult r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kalvex-cli: " + path("range.txt") +
                         ":3: target vertex 4498 is out of range (" + kWrapData +
                         "/warped.obj has 4498 vertices, numbered from 0)\n");
    args = base;
    // Without landmarks nothing is wrapped and there is no fitted mesh to keep, so the option
    // alone is wrong usage and exits with 2.
    args.insert(args.end(), {"--keep-fitted", path("fitted.obj")});
    r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
              "kalvex-cli: --keep-fitted needs --landmarks\n");
    // Checked after both runs: neither refusal may have written a result or a fit.
    EXPECT_FALSE(std::filesystem::exists(path("out.lmt")));
    EXPECT_FALSE(std::filesystem::exists(path("fitted.obj")));
}

} // namespace
} // namespace kalvex
