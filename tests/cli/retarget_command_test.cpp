// End-to-end runs of the built kalvex-cli retarget.
#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "retarget/retarget.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

namespace fs = std::filesystem;

using test::kCli;
using test::slurp;
using test::spit;

// The path ends in a slash because the tests append bare file names to it, such as suzanne.obj.
const std::string kSuzanne = std::string(KALVEX_TEST_DATA) + "/../../retarget/data/retarget/";

// The tests prepare input files, start the built program through run() and then check its exit
// status, both of its output streams and the files it wrote.
struct Retarget : test::ScratchTest {
    test::RunResult run(const std::vector<std::string>& args) const {
        return test::runProgram(kCli, args, dir);
    }
};

TEST_F(Retarget, WritesWhatTheCoreMakesAndReportsEachRecord) {
    const std::string out = path("out.lmt");
    const test::RunResult r =
        run({"retarget", kSuzanne + "suzanne.obj", kSuzanne + "suzanne_expressions.lmt", "--to",
             kSuzanne + "suzanne_scaled.obj", "-o", out, "--space", "local", "--scale", "--radius",
             "0.08"});
    // An assertion rather than an expectation: with a failed run there is no output to compare,
    // and the program's own error text is the useful message.
    ASSERT_EQ(r.status, 0) << r.err;
    CModel source, target;
    ASSERT_TRUE(readObj(source, kSuzanne + "suzanne.obj"));
    ASSERT_TRUE(readObj(target, kSuzanne + "suzanne_scaled.obj"));
    MorphTargetList records;
    ASSERT_TRUE(readLmt(records, kSuzanne + "suzanne_expressions.lmt"));
    // These options repeat the command line above. The space stays at its default, so the
    // comparison below also needs that default to give what --space local gives.
    RetargetOptions options;
    options.scale = true;
    options.radius = 0.08f;
    const RetargetResult expected = retargetMorphTargets(source, records, target, options);
    ASSERT_TRUE(expected);
    // Both sides go through the same core and the same writer, so this shows that the command
    // hands files and options on unchanged. It does not judge the retargeted shapes themselves.
    EXPECT_EQ(slurp(out), lmtText(expected.records));
    // One line per record in list order, with the vertices it moves out of all vertices: blink_L
    // moves 25 of 507. A blank line ends the report.
    EXPECT_EQ(r.out, "*** Retarget MT ***\nblink_L: 25/507\njaw_open: 91/507\nsmile: 42/507\n"
                     "brow_raise: 86/507\n\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Retarget, OneRecordGoesToAnOmtAndTheSpacesDiffer) {
    // A single file is not enough for the command, and wrong usage exits with 2, where unusable
    // input exits with 1.
    ASSERT_EQ(run({"retarget", kSuzanne + "suzanne_expressions.lmt"}).status, 2);
    // Holds the output of the previous space, so local is compared with global and gradient with
    // local.
    std::string last;
    for (const char* space : {"global", "local", "gradient"}) {
        MorphTargetList all;
        ASSERT_TRUE(readLmt(all, kSuzanne + "suzanne_expressions.lmt"));
        // Cut to one record because an .omt takes just one; a longer list aimed at an .omt is
        // refused, as a case further down shows.
        all.resize(1);
        ASSERT_TRUE(writeLmt(all, path("blink.lmt")));
        const std::string out = path(std::string(space) + ".omt");
        const test::RunResult r =
            run({"retarget", kSuzanne + "suzanne.obj", path("blink.lmt"), "--to",
                 kSuzanne + "suzanne_turned.obj", "-o", out, "--space", space});
        ASSERT_EQ(r.status, 0) << r.err;
        // The count is the same in all three spaces: the space changes the displacements, not how
        // many vertices the record moves.
        EXPECT_EQ(r.out, "*** Retarget MT ***\nblink_L: 25/507\n\n");
        EXPECT_NE(slurp(out), last) << space;
        last = slurp(out);
    }
}

TEST_F(Retarget, RefusesWhatCannotBeRetargeted) {
    const std::string source = kSuzanne + "suzanne.obj";
    const std::string records = kSuzanne + "suzanne_expressions.lmt";
    const std::string turned = kSuzanne + "suzanne_turned.obj";
    // The turned head with the corners of its third face in another order.
    std::string text = slurp(turned);
    // Each inner search starts one past the previous match, so the third match is the third face
    // line. The outer + 1 steps over the newline and lands on its "f".
    const size_t third = text.find("\nf ", text.find("\nf ", text.find("\nf ") + 1) + 1) + 1;
    const size_t end = text.find('\n', third);
    // Skips the "f " and stops before the newline, so that replacing this same span later leaves
    // the line structure alone.
    std::string face = text.substr(third + 2, end - third - 2);
    // Cutting at the first space takes off the first corner. By position numbers, 45 3 5 43
    // becomes 3 5 43 45, the order that the expected message reports.
    const size_t space = face.find(' ');
    face = face.substr(space + 1) + " " + face.substr(0, space); // turned, same corners
    text.replace(third + 2, end - third - 2, face);
    spit(path("rotated_face.obj"), text);
    const std::string out = path("out.lmt");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Topology is checked by vertex count first (2721 against 507) and also corner by corner in
    // order, so a face that merely starts at another corner is refused. The one case with status 0
    // swaps source and target, which has to work.
    const Case cases[] = {
        {{source, records, "--to", kSuzanne + "../../../../examples/head.obj", "-o", out},
         1,
         "head.obj has 2721 vertices but " + source +
             " has 507; retarget needs two characters of the same topology"},
        {{source, records, "--to", path("rotated_face.obj"), "-o", out},
         1,
         "rotated_face.obj has the corners 3 5 43 45 but that of " + source + " has 45 3 5 43"},
        {{kSuzanne + "suzanne_turned.obj", records, "--to", source, "-o", out, "--space",
          "gradient"},
         0,
         ""},
        {{source, records, "--to", turned, "-o", path("out.omt")}, 2, "write an .lmt file"},
        {{source, records, "--to", turned, "-o", out, "--space", "rigid"}, 2, "--space"},
        {{source, records, "--to", turned, "-o", out, "--radius", "-1"}, 2, "--radius"},
        {{source, records, "--to", records, "-o", out}, 1, "not an OBJ file"},
        {{source, records, "-o", out}, 2, "--to"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"retarget"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::RunResult r = run(args);
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
        // The accepted case leaves out.lmt behind. It is removed because the refused cases after
        // it check that no such file exists.
        if (c.status == 0) {
            fs::remove(out);
            continue;
        }
        // rfind with start 0 can match at the very beginning only, so this tests for the prefix.
        EXPECT_EQ(r.err.rfind("kalvex-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_FALSE(fs::exists(out) || fs::exists(path("out.omt"))) << c.message;
    }
    const test::RunResult help = run({"retarget", "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--to", "--space", "--radius", "--scale", "--distance", "--by-position"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST_F(Retarget, RecordsOfAnotherMeshGoByPosition) {
    // The expressions on the turned head, retargeted back by their stored positions onto a
    // neutral that has an extra vertex, which by index they do not fit.
    std::string text = slurp(kSuzanne + "suzanne.obj");
    // The new vertex goes in front of the first face line, so it comes last among the vertices,
    // the numbers in the faces still mean the same corners, and the count grows from 507 to 508.
    text.insert(text.find("\nf ") + 1, "v 9 9 9\n");
    spit(path("plus_one.obj"), text);
    // The target gets the same extra vertex, since source and target must have equal vertex
    // counts.
    spit(path("turned_plus_one.obj"), [&] {
        std::string t = slurp(kSuzanne + "suzanne_turned.obj");
        t.insert(t.find("\nf ") + 1, "v 9 9 9\n");
        return t;
    }());
    const std::string out = path("out.lmt");
    const std::vector<std::string> args = {
        "retarget", path("plus_one.obj"),        kSuzanne + "suzanne_expressions.lmt",
        "--to",     path("turned_plus_one.obj"), "-o",
        out};
    const test::RunResult byIndex = run(args);
    EXPECT_EQ(byIndex.status, 1);
    EXPECT_NE(byIndex.err.find("retarget it with --by-position"), std::string::npos) << byIndex.err;
    // The second run repeats the refused command line with just the switch added, so the switch
    // alone makes the difference.
    std::vector<std::string> byPosition = args;
    byPosition.push_back("--by-position");
    const test::RunResult r = run(byPosition);
    ASSERT_EQ(r.status, 0) << r.err;
    CModel source, target;
    ASSERT_TRUE(readObj(source, path("plus_one.obj")));
    ASSERT_TRUE(readObj(target, path("turned_plus_one.obj")));
    MorphTargetList records;
    ASSERT_TRUE(readLmt(records, kSuzanne + "suzanne_expressions.lmt"));
    RetargetOptions options;
    options.byPosition = true;
    const RetargetResult expected = retargetMorphTargets(source, records, target, options);
    ASSERT_TRUE(expected);
    EXPECT_EQ(slurp(out), lmtText(expected.records));
    // Still 25 moved vertices, as by index on the plain head: the added vertex raises the total to
    // 508 and matches nothing.
    EXPECT_NE(r.out.find("blink_L: 25/508\n"), std::string::npos) << r.out;
}

} // namespace
} // namespace kalvex
