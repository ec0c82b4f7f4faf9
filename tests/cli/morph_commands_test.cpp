// End-to-end runs of the built kalvex-cli: create, apply, list and pack.
#include "formats/obj_reader.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kalvex {
namespace {

namespace fs = std::filesystem;

using test::kCli;
// The example head and its variants are large, real meshes: head.obj has 2721 vertices, a count
// that the expected texts below repeat.
const std::string kExamples = KALVEX_EXAMPLES;

using CliResult = test::RunResult;
using test::slurp;
using test::spit;

// Tests that need a valid record call makeSmile first; small cubes from cubeObj serve where the
// exact vertices matter.
struct CliRun : test::ScratchTest {
    CliResult run(const std::vector<std::string>& args) const {
        return test::runProgram(kCli, args, dir);
    }

    // The examples' smile as an .omt in the test folder.
    std::string makeSmile() const {
        // The path is returned even if create fails. The failure is recorded by EXPECT, and the
        // command that uses the file will then fail as well.
        std::string omt = path("smile.omt");
        CliResult r =
            run({"create", kExamples + "/head.obj", kExamples + "/head_smile.obj", "-o", omt});
        EXPECT_EQ(r.status, 0) << r.err;
        return omt;
    }
};

// Keeps the order of the file, because the callers compare vertices by index.
std::vector<Vector3> positionsOf(const std::string& path) {
    CModel model;
    FileResult result = readObj(model, path);
    EXPECT_TRUE(result) << result.error;
    return model.positions;
}

// A unit cube, its corners in the given order (a permutation of 0..7).
std::string cubeObj(const std::vector<int>& order, float lift = 0.0f) {
    // Corners 0 to 3 lie at z = 0 and 4 to 7 at z = 1. Corner 6 is (1, 1, 1), the one that lift
    // raises.
    const float corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    std::string text;
    // Maps a corner to its vertex number in the text, counted from 1 as OBJ faces need. With the
    // reversed order, corner 7 is written first and gets number 1, and corner 0 gets number 8.
    std::vector<int> where(8);
    for (int k = 0; k < 8; ++k) {
        // k is the place in the file and order[k] the corner written there.
        const float* c = corners[order[static_cast<size_t>(k)]];
        where[static_cast<size_t>(order[static_cast<size_t>(k)])] = k + 1;
        // Only y changes, and only for corner 6, so a lifted cube differs from the plain one in
        // exactly one vertex wherever that corner stands in the file.
        float y = c[1] + (order[static_cast<size_t>(k)] == 6 ? lift : 0.0f);
        for (float value : {c[0], y, c[2]}) {
            // A value at the start of a line opens a new vertex, any other follows a space. The
            // test for empty text has to come first, since back() needs at least one character.
            text += text.empty() || text.back() == '\n' ? "v " : " ";
            // to_string writes six decimals, so a lift of 0.00001 survives as 1.000010, while one
            // below half a millionth would be lost.
            text += std::to_string(value);
        }
        text += '\n';
    }
    // The faces name corners, not vertex numbers, and go through where below. That keeps the solid
    // the same for each order: the first face is "f 1 4 3 2" for the identity and "f 8 5 6 7" for
    // the reversed cube.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    for (const auto& f : faces) {
        text += "f";
        for (int c : f) {
            text += ' ';
            text += std::to_string(where[static_cast<size_t>(c)]);
        }
        text += "\n";
    }
    return text;
}

const std::vector<int> kIdentity = {0, 1, 2, 3, 4, 5, 6, 7};
// Corner 6 comes to index 1 and corner 1 to index 6, which the test of --by-position relies on.
const std::vector<int> kReversed = {7, 6, 5, 4, 3, 2, 1, 0};

TEST_F(CliRun, CreatePrintsTheAddReportAndWritesCrLf) {
    std::string omt = path("smile.omt");
    CliResult r =
        run({"create", kExamples + "/head.obj", kExamples + "/head_smile.obj", "-o", omt});
    ASSERT_EQ(r.status, 0) << r.err;
    // 274 of the 2721 vertices move; the same number has to stand in the comment before the
    // indices in the file.
    EXPECT_EQ(r.out,
              "*** Add MT ***\nhead_smile: 274/2721\n src <head.obj>\n tgt <head_smile.obj>\n\n");
    std::string text = slurp(omt);
    // The header is matched from the first byte, with CR LF after each line.
    EXPECT_EQ(text.rfind("#Created by Kalvex\r\n\r\nbasept 2721\r\nsource head.obj\r\n", 0), 0u);
    EXPECT_NE(text.find("# 274 indices\r\n"), std::string::npos);
}

TEST_F(CliRun, CreateRefusesWhatCannotMakeAMorphTarget) {
    spit(path("cube.obj"), cubeObj(kIdentity));
    // The content is a valid OBJ, so the name's extension alone is the ground for refusing it.
    spit(path("notes.txt"), cubeObj(kIdentity));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string out = path("out.omt");
    // Each case has one fault: different vertex counts, a target equal to its base, a wrong input
    // extension, a wrong output extension and an absent file.
    const Case cases[] = {
        {{"create", kExamples + "/head.obj", path("cube.obj"), "-o", out}, "has 2721 vertices"},
        {{"create", path("cube.obj"), path("cube.obj"), "-o", out}, "no vertex of"},
        {{"create", path("notes.txt"), path("cube.obj"), "-o", out}, "not an OBJ file"},
        {{"create", path("cube.obj"), path("cube.obj"), "-o", path("out.lmt")}, "must be an .omt"},
        {{"create", path("missing.obj"), path("cube.obj"), "-o", out}, "missing.obj"},
    };
    for (const Case& c : cases) {
        CliResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find("kalvex-cli: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // One case names out.lmt as its output, so both names are checked after each run.
        EXPECT_FALSE(fs::exists(out) || fs::exists(path("out.lmt"))) << c.message;
    }
}

// Files that read without error but hold nothing: the commands that make something refuse them
// and name the file; info and list still report what they read.
TEST_F(CliRun, InputsWithoutContentAreRefusedByTheCommandsThatMakeSomething) {
    std::string omt = makeSmile();
    spit(path("cube.obj"), cubeObj(kIdentity));
    spit(path("empty.obj"), "");
    spit(path("notes.omt"), "these are notes\nnot a morph target\n");
    spit(path("notes.lmt"), "these are notes\n");
    // A sound base and a sound record are paired with the bad files, so that the file named in the
    // message can be the only culprit.
    const std::string head = kExamples + "/head.obj";
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    // In the case with both omt and notes.lmt, one good record does not excuse a list without any.
    const Case cases[] = {
        {{"create", path("empty.obj"), path("cube.obj"), "-o", path("out.omt")}, "empty.obj"},
        {{"apply", path("empty.obj"), omt, "-o", path("out.obj")}, "empty.obj"},
        {{"apply", head, path("notes.omt"), "-o", path("out.obj")}, "notes.omt"},
        {{"apply", head, omt, path("notes.lmt"), "-o", path("out.obj")}, "notes.lmt"},
        {{"export-gltf", path("empty.obj"), omt, "-o", path("out.gltf")}, "empty.obj"},
        {{"export-gltf", head, path("notes.omt"), "-o", path("out.gltf")}, "notes.omt"},
        {{"pack", path("notes.omt"), "-o", path("out.lmt")}, "notes.omt"},
    };
    for (const Case& c : cases) {
        CliResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.named;
        // The path and the text ": no " are matched together, so the message has to blame this
        // file and not merely mention it.
        EXPECT_NE(r.err.find(path(c.named) + ": no "), std::string::npos) << r.err;
    }
    for (const char* out : {"out.omt", "out.obj", "out.gltf", "out.lmt"})
        EXPECT_FALSE(fs::exists(path(out))) << out;
    // The same file that apply and pack refuse is listed as a record with 0 of 0 vertices, with
    // success.
    CliResult listed = run({"list", path("notes.omt")});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("notes: 0/0"), std::string::npos) << listed.out;
    CliResult info = run({"info", path("empty.obj")});
    EXPECT_EQ(info.status, 0) << info.err;
}

TEST_F(CliRun, CreateDistanceZeroKeepsEveryMove) {
    spit(path("cube.obj"), cubeObj(kIdentity));
    // Only corner 6 is raised, hence the 1/8 expected once the tolerance is zero.
    spit(path("lifted.obj"), cubeObj(kIdentity, 0.00001f));
    CliResult r = run({"create", path("cube.obj"), path("lifted.obj"), "-o", path("a.omt")});
    EXPECT_EQ(r.status, 1); // 0.00001 is below the default tolerance of 0.0001
    // The same inputs are given again with only the distance changed, and the option stands before
    // the files to show that its place does not matter.
    r = run(
        {"create", "--distance", "0", path("cube.obj"), path("lifted.obj"), "-o", path("a.omt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("lifted: 1/8"), std::string::npos) << r.out;
}

TEST_F(CliRun, ApplyWritesTheLibraryItsObjNamesUnlessOneIsThere) {
    std::string omt = makeSmile();
    ASSERT_EQ(run({"apply", kExamples + "/head.obj", omt, "-o", path("out.obj")}).status, 0);
    // The library goes next to the output but keeps the name that the OBJ refers to, head.mtl, not
    // one made from out.obj.
    const std::string library = slurp(path("head.mtl"));
    EXPECT_NE(library.find("newmtl skin\n"), std::string::npos) << library;
    // Replaces the library just written with a text that apply would not produce. The next run
    // uses another OBJ name but would write the same library.
    spit(path("head.mtl"), "# mine\n");
    ASSERT_EQ(run({"apply", kExamples + "/head.obj", omt, "-o", path("again.obj")}).status, 0);
    EXPECT_EQ(slurp(path("head.mtl")), "# mine\n");
}

// apply writes base + (the sum of the weights) x (target - base), however the weights are given.
TEST_F(CliRun, ApplyMovesTheBaseByTheSumOfTheWeights) {
    const std::string omt = makeSmile();
    const std::string head = kExamples + "/head.obj";
    // The capital copies serve the case that tests whether extensions are matched without regard
    // to case.
    fs::copy_file(omt, path("SMILE.Omt"));
    fs::copy_file(head, path("HEAD.OBJ"));
    // Both records hold the same displacements, so their weights add up: 0.25 and 0.5 act like
    // 0.75.
    ASSERT_EQ(run({"pack", omt, omt, "-o", path("two.lmt")}).status, 0);
    // weight is the sum that the arguments should amount to, not necessarily a number that stands
    // among them.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        float weight;
    };
    const Case cases[] = {
        {"weight 1 unless told", {"apply", head, omt, "-o", path("out.obj")}, 1.0f},
        {"options anywhere, a negative weight, capital extensions",
         {"apply", "--weight", "-0.5", "-o", path("out.obj"), path("HEAD.OBJ"), path("SMILE.Omt")},
         -0.5f},
        {"a weight per record, summed",
         {"apply", head, path("two.lmt"), "--weight", "0.25", "--weight", "0.5", "-o",
          path("out.obj")},
         0.75f},
    };
    const std::vector<Vector3> base = positionsOf(head);
    const std::vector<Vector3> target = positionsOf(kExamples + "/head_smile.obj");
    for (const Case& c : cases) {
        // Without this, a run that reported success but wrote nothing would be judged by the
        // output of the case before.
        fs::remove(path("out.obj"));
        CliResult r = run(c.args);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_NE(r.out.find("wrote "), std::string::npos) << c.what;
        const std::vector<Vector3> out = positionsOf(path("out.obj"));
        // Has to stop the test on a mismatch, because the loop uses the size of out to index base.
        ASSERT_EQ(out.size(), base.size()) << c.what;
        for (size_t i = 0; i < out.size(); ++i) {
            // A vertex that moves by 0.6 in the target must move by -0.3 at weight -0.5. The
            // margin allows for float arithmetic and decimal text.
            EXPECT_NEAR(out[i].x, base[i].x + c.weight * (target[i].x - base[i].x), 1e-5) << i;
            EXPECT_NEAR(out[i].y, base[i].y + c.weight * (target[i].y - base[i].y), 1e-5) << i;
            EXPECT_NEAR(out[i].z, base[i].z + c.weight * (target[i].z - base[i].z), 1e-5) << i;
        }
    }
}

// The base is read while the records are, and the records two files at a time: what is told
// still comes in the order of reading the records one by one, then the weights' count, then the
// base.
TEST_F(CliRun, ABrokenRecordOrWeightCountIsToldBeforeABrokenBase) {
    std::string omt = makeSmile();
    spit(path("empty.obj"), "");
    spit(path("notes.omt"), "these are notes\n");
    spit(path("notes.lmt"), "these are notes\n");
    for (const char* command : {"apply", "export-gltf"}) {
        // The commands write different formats, and a wrong extension would be a fault of its own
        // that hides the one under test.
        const std::string out = path(std::string(command) == "apply" ? "out.obj" : "out.glb");
        // Three inputs are unusable: the base and two of the records. Only notes.omt, the first
        // bad record in the order given, may be named.
        CliResult record =
            run({command, path("empty.obj"), omt, path("notes.omt"), path("notes.lmt"), "-o", out});
        EXPECT_EQ(record.status, 1) << command;
        EXPECT_NE(record.err.find(path("notes.omt") + ": no "), std::string::npos) << record.err;
        EXPECT_EQ(record.err.find("notes.lmt"), std::string::npos) << record.err;
        EXPECT_EQ(record.err.find("empty.obj"), std::string::npos) << record.err;
        // Now the record is good, but two weights are given for it and the base is still unusable.
        // The count has to win, with the status of a usage error.
        CliResult weights =
            run({command, path("empty.obj"), omt, "--weight", "1", "--weight", "2", "-o", out});
        EXPECT_EQ(weights.status, 2) << command;
        EXPECT_EQ(weights.err.find("empty.obj"), std::string::npos) << weights.err;
        // With records and weights in order, the base is the one fault left and is finally told.
        CliResult base = run({command, path("empty.obj"), omt, "-o", out});
        EXPECT_EQ(base.status, 1) << command;
        EXPECT_NE(base.err.find(path("empty.obj") + ": no "), std::string::npos) << base.err;
        EXPECT_FALSE(fs::exists(out)) << out;
    }
}

// The single record from makeSmile takes one weight, so two are too many. The message includes the
// usage text, as for other wrong command lines.
TEST_F(CliRun, ApplyWeightCountMustMatchIsAUsageError) {
    std::string omt = makeSmile();
    CliResult r = run({"apply", kExamples + "/head.obj", omt, "--weight", "1", "--weight", "2",
                       "-o", path("out.obj")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("out.obj")));
}

// Every command that takes --distance refuses a factor that is negative or not finite, as a
// usage error, before anything is written.
TEST_F(CliRun, ADistanceOutOfRangeIsAUsageErrorOfEveryCommand) {
    const std::string omt = makeSmile(), head = kExamples + "/head.obj";
    // Apart from the distance, each command line is complete, so the status 2 below cannot come
    // from a missing argument. A new command that takes --distance belongs in this list.
    const std::vector<std::vector<std::string>> commands{
        {"create", head, kExamples + "/head_smile.obj", "-o", path("out.omt")},
        {"apply", head, omt, "-o", path("out.obj")},
        {"combine", head, omt, "-o", path("out.omt")},
        {"export-gltf", head, omt, "-o", path("out.glb")},
        {"mirror", head, omt, "-o", path("out.omt")},
        {"transfer", head, omt, "--to", kExamples + "/head_lod.obj", "-o", path("out.omt")},
    };
    // Common number parsers accept "nan" and "inf", and nan < 0 is false, so neither parsing nor a
    // test for negative values would stop all three.
    for (const char* distance : {"-1", "nan", "inf"})
        for (std::vector<std::string> args : commands) {
            // args is a copy, so the option does not pile up in commands from one distance to the
            // next.
            args.insert(args.end(), {"--distance", distance});
            CliResult r = run(args);
            EXPECT_EQ(r.status, 2) << args[0] << " " << distance << ": " << r.err;
            // The usage shown has to be that of the subcommand, not the general one.
            EXPECT_NE(r.err.find("Usage: kalvex-cli " + args[0]), std::string::npos) << r.err;
            for (const char* output : {"out.omt", "out.obj", "out.glb"})
                EXPECT_FALSE(fs::exists(path(output))) << args[0] << " " << distance;
        }
}

TEST_F(CliRun, ApplyRefusesARecordThatWouldContributeNothing) {
    std::string omt = makeSmile();
    spit(path("cube.obj"), cubeObj(kIdentity));
    // The record was made for 2721 vertices and the cube has 8, so it cannot be applied by index.
    // The message has to name the record and point to the option that could help.
    CliResult r = run({"apply", path("cube.obj"), omt, "-o", path("out.obj")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\"smile\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--by-position"), std::string::npos) << r.err;
    // Following that advice does not help here, since no vertex of the record lies at a corner of
    // the cube. That is refused too, instead of writing an unchanged base.
    r = run({"apply", path("cube.obj"), omt, "--by-position", "-o", path("out.obj")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("matches no vertex"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("out.obj")));
    // A readable OBJ in the place of a record is refused for what it is.
    r = run({"apply", path("cube.obj"), path("cube.obj"), "-o", path("out.obj")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a morph-target file"), std::string::npos) << r.err;
}

TEST_F(CliRun, ApplyByPositionOnAReorderedMesh) {
    spit(path("cube.obj"), cubeObj(kIdentity));
    spit(path("lifted.obj"), cubeObj(kIdentity, 0.5f));
    spit(path("reversed.obj"), cubeObj(kReversed));
    // The record holds one displacement, 0.5 along y, for index 6, the corner (1, 1, 1).
    ASSERT_EQ(run({"create", path("cube.obj"), path("lifted.obj"), "-o", path("lift.omt")}).status,
              0);
    CliResult r =
        run({"apply", path("reversed.obj"), path("lift.omt"), "-o", path("by_index.obj")});
    ASSERT_EQ(r.status, 0) << r.err; // same vertex count: by index moves the wrong corner
    // By position, the record's vertex is looked for by its coordinates, which the reversed cube
    // holds at index 1. Its y goes from 1 to 1.5.
    r = run(
        {"apply", path("reversed.obj"), path("lift.omt"), "--by-position", "-o", path("out.obj")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Vector3> out = positionsOf(path("out.obj"));
    ASSERT_EQ(out.size(), 8u);
    EXPECT_FLOAT_EQ(out[1].y, 1.5f); // corner 6 is vertex 1 of the reversed cube
    // Index 6 of the reversed cube is corner 1, (1, 0, 0), so going by index raised its y from 0
    // to 0.5. This proves that the two modes differ on this mesh.
    EXPECT_FLOAT_EQ(positionsOf(path("by_index.obj"))[6].y, 0.5f);
}

TEST_F(CliRun, ListPrintsTheReportAndJson) {
    std::string omt = makeSmile();
    CliResult r = run({"list", omt});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "*** Load MTList ***\nNum MT: 1\nsmile: 274/2721\n src <head.obj>\n tgt "
                     "<head_smile.obj>\n\n");
    r = run({"list", "--json", omt});
    ASSERT_EQ(r.status, 0) << r.err;
    // ordered_json keeps the keys as they stand in the text; the plain json type sorts them, and
    // the check of their order below would be meaningless.
    auto json = nlohmann::ordered_json::parse(r.out);
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 1u);
    const auto& record = json[0];
    std::vector<std::string> keys;
    for (const auto& item : record.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "source", "target", "basept", "maxDelta",
                                              "indices", "vertices", "deltas"}));
    EXPECT_EQ(record["name"], "smile");
    EXPECT_EQ(record["basept"], 2721);
    // The indices list only the vertices that move, while basept is the vertex count of the whole
    // base.
    EXPECT_EQ(record["indices"].size(), 274u);
    EXPECT_EQ(record["deltas"][0].size(), 3u);
    EXPECT_NE(r.out.find("0.6"), std::string::npos); // shortest form of the float
    EXPECT_EQ(r.out.find("0.59999"), std::string::npos);
}

TEST_F(CliRun, ListJsonDecodesShiftJisNames) {
    // "笑" in Shift-JIS (0x8F 0xCE) as the entry name; "smile" stays as it is.
    spit(path("names.lmt"), "#Created by Kalvex\r\n\r\nmorphtarget \x8f\xce\r\nbasept 1\r\n"
                            "source smile\r\ntarget t\r\n");
    CliResult r = run({"list", "--json", path("names.lmt")});
    ASSERT_EQ(r.status, 0) << r.err;
    auto json = nlohmann::json::parse(r.out);
    // The same character in UTF-8, which JSON text needs; the two raw Shift-JIS bytes would not
    // parse.
    EXPECT_EQ(json[0]["name"], "\xe7\xac\x91");
    EXPECT_EQ(json[0]["source"], "smile");
    // A record without displacements has no largest one, and reports -1 in its place.
    EXPECT_EQ(json[0]["maxDelta"], -1.0);
}

TEST_F(CliRun, ListRefusesBrokenOrUnknownFiles) {
    // With a basept of 2 the valid indices are 0 and 1. The message counts entries from 1, so the
    // first and only index is entry 1.
    spit(path("broken.omt"), "b 2\nv 0 0 0\nd 0 1 0\ni 5\n");
    CliResult r = run({"list", path("broken.omt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("index 5 (entry 1) is not below basept 2"), std::string::npos) << r.err;
    // The content is a valid OBJ vertex, but list refuses the file all the same.
    spit(path("x.obj"), "v 0 0 0\n");
    EXPECT_EQ(run({"list", path("x.obj")}).status, 1);
}

TEST_F(CliRun, PackNamesRecordsAfterTheirFilesAndKeepsEmptyOnes) {
    std::string omt = makeSmile();
    // The file states its basept but holds no entries. That is enough for a record, unlike the
    // notes in the test above, which have no basept and are refused.
    spit(path("blink.omt"), "#Created by Kalvex\r\n\r\nbasept 176\r\nsource head.obj\r\n"
                            "target head.obj\r\n\r\n# 0 vertices\r\n\r\n# 0 deltas\r\n\r\n"
                            "# 0 indices\r\n");
    CliResult r = run({"pack", "-o", path("all.lmt"), omt, path("blink.omt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("wrote "), std::string::npos);
    std::string text = slurp(path("all.lmt"));
    // The names smile and blink come from the file names without extension. The records keep their
    // own basept, 2721 and 176, so a list may hold targets of different meshes.
    EXPECT_NE(text.find("\r\nmorphtarget smile\r\nbasept 2721\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nmorphtarget blink\r\nbasept 176\r\n"), std::string::npos);
    r = run({"list", path("all.lmt")});
    EXPECT_NE(r.out.find("Num MT: 2\n"), std::string::npos) << r.out;
    // pack goes one way: a list is refused as an input here, and an .omt as an output in the next
    // run. Neither attempt may leave a file.
    EXPECT_EQ(run({"pack", path("all.lmt"), "-o", path("again.lmt")}).status, 1);
    EXPECT_EQ(run({"pack", omt, "-o", path("again.omt")}).status, 1);
    EXPECT_FALSE(fs::exists(path("again.lmt")) || fs::exists(path("again.omt")));
}

TEST_F(CliRun, UsageErrorsAndHelp) {
    struct Case {
        std::vector<std::string> args;
        std::string usage; // the usage line printed to stderr
    } cases[] = {
        {{}, "Usage: kalvex-cli [OPTIONS] SUBCOMMAND"},
        {{"apply"}, "Usage: kalvex-cli apply"},
        {{"create", "a.obj", "b.obj", "-o", "x.omt", "--bogus"}, "Usage: kalvex-cli create"},
    };
    for (const Case& c : cases) {
        CliResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        // The error itself comes first, after the program's name, and the usage line follows
        // somewhere behind it.
        EXPECT_EQ(r.err.rfind("kalvex-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.usage), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Help is an answer and not an error: it goes to stdout with status 0, even though the
    // required files are not given.
    for (const char* command : {"create", "apply", "list", "pack"}) {
        CliResult r = run({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << command;
    }
}

} // namespace
} // namespace kalvex
