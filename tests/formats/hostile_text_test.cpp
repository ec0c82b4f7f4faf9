// Crafted inputs of our own text formats and the writers' answers to crafted names: FIFOs and
// devices are refused without blocking, names cannot add lines, numbers beyond 32 bits are
// refused, byte-order marks and lone CRs read as a plain text, non-finite values are refused
// with the place, and files that belong together are put in place together.
#include "formats/atomic_file.h"
#include "formats/input_checks.h"
#include "formats/lmt_format.h"
#include "formats/name_text.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"
#include "formats/omt_format.h"
#include "formats/text_scan.h"
#include "support/scratch.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <sys/stat.h>

namespace kalvex {
namespace {

using test::slurp;
using test::spit;

using HostileText = test::ScratchTest;

// A valid model of three vertices and one face, which the tests then spoil in one place. The parse
// is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
CModel triangle() {
    CModel model;
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    EXPECT_TRUE(parseObj(model, obj, "tri.obj", nullptr));
    return model;
}

TEST_F(HostileText, OnlyRegularFilesAreReadAndAFifoDoesNotBlock) {
    // Nothing opens this FIFO for writing. A plain blocking open for reading would wait for a
    // writer forever, so a regression here shows as a hanging test and not as a failed check.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    std::string bytes;
    const FileResult fifo = readWholeFile(path("fifo"), bytes);
    EXPECT_EQ(fifo.error, path("fifo") + " is not a regular file");
    // This device never reaches an end, so reading it to the end would not finish.
    EXPECT_EQ(readWholeFile("/dev/zero", bytes).error, "/dev/zero is not a regular file");
    FileBytes large;
    EXPECT_FALSE(readWholeFile(path("fifo"), large, 2));

    // A library that is a FIFO or a device is a warning; the OBJ itself reads.
    for (const std::string& library : {std::string("fifo"), std::string("/dev/zero")}) {
        SCOPED_TRACE(library);
        // An absolute library path is turned into one that climbs from the scratch folder to the
        // root. Surplus ".." parts at the root stay at the root, so "/dev/zero" is reached from a
        // shallow scratch folder too. The FIFO lies beside the OBJ and needs no prefix.
        const std::string relative = library[0] == '/' ? "../../../../../../.." + library : library;
        spit(dir / "lib.obj", "mtllib " + relative + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        CModel model;
        const FileResult read = readObj(model, path("lib.obj"));
        ASSERT_TRUE(read) << read.error;
        EXPECT_EQ(model.positions.size(), 3u);
        // The count is asserted first because the next line indexes the first warning.
        ASSERT_EQ(read.warnings.size(), 1u);
        EXPECT_NE(read.warnings[0].find("is not a regular file"), std::string::npos);
    }
}

TEST(NameText, ControlCharactersAreReplacedWhenWrittenAndEscapedWhenShown) {
    struct Case {
        std::string name, written, escaped;
    };
    // A control character becomes one space in written text, so "\r\n" turns into two spaces, and
    // a visible escape in shown text. The name with a NUL is built with its length of 4, as a
    // plain literal would end at the NUL. The last case has bytes above 0x7f, which pass through
    // both functions unchanged.
    const std::vector<Case> cases = {
        {"smile", "smile", "smile"},
        {"a\r\nv 9 9 9", "a  v 9 9 9", "a\\r\\nv 9 9 9"},
        {std::string("x\0y\x7f", 4), "x y ", "x\\x00y\\x7f"},
        {"tab\there", "tab\there", "tab\\there"}, // a tab ends no line
        {"\xe7\xac\x91\xe9\xa1\x94", "\xe7\xac\x91\xe9\xa1\x94", "\xe7\xac\x91\xe9\xa1\x94"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writtenName(c.name), c.written);
        EXPECT_EQ(escapedName(c.name), c.escaped);
        // The predicate is true exactly where writing changes the name. A tab therefore does not
        // count, although escapedName shows it as an escape.
        EXPECT_EQ(hasControlCharacters(c.name), c.name != c.written);
    }
    // Only the last part of a library path is kept. The next check shows that a backslash
    // separates parts as well, and that the newline left in the last part becomes a space.
    EXPECT_EQ(writtenLibraryName("../../../../etc/passwd"), "passwd");
    EXPECT_EQ(writtenLibraryName("mat\\sub\nx.mtl"), "sub x.mtl");
}

TEST_F(HostileText, CraftedNamesAddNoLineToTheWrittenFiles) {
    CModel model = triangle();
    model.mtlLib = "../../../../../../etc/passwd";
    // Written unchanged, this name would add a fourth vertex and a second face that uses it.
    model.groups[0]->name = "g1\nv 9 9 9\nf 1 2 4";
    model.materials.push_back({});
    model.materials.back().name = "skin\r\nmtllib ../../../../etc/passwd";
    // The face must use the new material, so that its name reaches the file in a usemtl line.
    model.faces[0].materialIndex = static_cast<int32_t>(model.materials.size() - 1);
    const FileResult written = writeObj(model, path("out.obj"));
    ASSERT_TRUE(written) << written.error;
    // The group name and the material name both hold control characters, yet they give one warning
    // together.
    ASSERT_EQ(written.warnings.size(), 1u);
    EXPECT_NE(written.warnings[0].find("control characters"), std::string::npos);
    const std::string text = slurp(dir / "out.obj");
    // The line ends on both sides of the searched text show that this is the whole line, with the
    // folders gone from the library name.
    EXPECT_NE(text.find("\nmtllib passwd\n"), std::string::npos) << text;
    // The crafted material name stays inside its usemtl line.
    EXPECT_EQ(text.find("\nmtllib ../"), std::string::npos) << text;
    EXPECT_NE(text.find("\nusemtl skin  mtllib ../../../../etc/passwd\n"), std::string::npos);
    // Reading the text back counts what a parser sees: a line forged by the group name would give
    // 4 vertices and 2 faces instead of 3 and 1.
    CModel back;
    ASSERT_TRUE(parseObj(back, text, "out.obj", nullptr));
    EXPECT_EQ(back.positions.size(), 3u);
    EXPECT_EQ(back.faces.size(), 1u);

    MorphTarget record;
    reset(record);
    record.name = "blink\r\nmorphtarget forged";
    record.source = "a.obj\r\nbasept 1";
    record.basept = 3;
    // The same record is written twice, and the warning still comes once for the file.
    const FileResult list = writeLmt({record, record}, path("out.lmt"));
    ASSERT_TRUE(list) << list.error;
    EXPECT_EQ(list.warnings.size(), 1u);
    MorphTargetList read;
    ASSERT_TRUE(readLmt(read, path("out.lmt")));
    // If the name could end its line, each record would bring a second morphtarget line and the
    // list would hold 4 records.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "blink  morphtarget forged");
    // The source line follows the basept line and the last setting of a record counts, so a forged
    // "basept 1" would replace the 3.
    EXPECT_EQ(read[0].basept, 3);
}

TEST(HostileNumbers, BaseptsAndIndicesBeyond32BitsAreRefusedWithTheLine) {
    struct Case {
        std::string text, says;
    };
    // Cut down to 32 bits, these numbers would look harmless: 1099511627780 is 2^40 + 4 and would
    // become 4, and 4294967297 is 2^32 + 1 and would become 1. The last one is one below the
    // smallest 32-bit value.
    const std::vector<Case> cases = {
        {"basept 1099511627780\n", "x.omt:1: basept 1099511627780 lies beyond the 32-bit range"},
        {"basept 3\nv 0 0 0\nd 1 0 0\ni 4294967297\n", "x.omt:4: i 4294967297 lies beyond"},
        {"basept -2147483649\n", "x.omt:1: basept -2147483649 lies beyond"},
    };
    for (const Case& c : cases) {
        MorphTarget record;
        reset(record);
        const FileResult refused = parseOmt(c.text, record, "x.omt");
        EXPECT_FALSE(refused);
        // rfind with position 0 tries a match only at the start, so this tests for a prefix.
        EXPECT_EQ(refused.error.rfind(c.says, 0), 0u) << refused.error;
        MorphTargetList list;
        // The morphtarget line put in front moves the line numbers up by one and the file name
        // differs, so the messages in the table do not fit here and only the refusal is checked.
        const FileResult inList = parseLmt("morphtarget a\n" + c.text, list, "x.lmt");
        EXPECT_FALSE(inList);
        EXPECT_TRUE(list.empty());
    }
    MorphTarget edge;
    reset(edge);
    // The largest pair that is accepted: basept at the 32-bit maximum and an index one below it,
    // since an index must be less than basept.
    ASSERT_TRUE(parseOmt("basept 2147483647\nv 0 0 0\nd 1 0 0\ni 2147483646\n", edge, "edge.omt"));
    EXPECT_EQ(edge.basept, 2147483647);
    EXPECT_EQ(edge.indices[0], 2147483646);
}

TEST(HostileLines, AByteOrderMarkAndLoneCarriageReturnsReadAsPlainLines) {
    // The same four vertices and one quad in different line endings. If a lone CR did not end a
    // line, the second text would be a single v line; if the mark stayed on the first line, its
    // vertex would be lost. The escape \xBF ends before the v because v is no hex digit; a
    // following letter from a to f would be taken into it.
    const std::vector<std::string> texts = {
        "\xEF\xBB\xBFv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 4 3\n",
        "v 0 0 0\rv 1 0 0\rv 0 1 0\rv 1 1 0\rf 1 2 4 3\r",
        "\xEF\xBB\xBFv 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nv 1 1 0\r\nf 1 2 4 3\r\n",
        "v 0 0 0\rv 1 0 0\nv 0 1 0\rv 1 1 0\nf 1 2 4 3", // mixed
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        CModel model;
        const FileResult read = parseObj(model, text, "lines.obj", nullptr);
        ASSERT_TRUE(read) << read.error;
        EXPECT_TRUE(read.warnings.empty());
        EXPECT_EQ(model.positions.size(), 4u);
        ASSERT_EQ(model.faces.size(), 1u);
        // The face names corner 4, so a lost vertex line would also leave it pointing past the
        // vertices.
        EXPECT_EQ(model.faces[0].cornerCount, 4);
        EXPECT_EQ(model.positions[0].x, 0.0f);
    }
}

TEST(HostileValues, NonFiniteModelsRecordsWeightsAndTolerancesAreRefusedWithThePlace) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CModel model = triangle();
    EXPECT_TRUE(checkModelFinite(model, "tri.obj"));
    // Position 1 counts from zero, while the message counts vertices from one as OBJ faces do,
    // hence "vertex 2".
    model.positions[1].y = inf;
    EXPECT_EQ(checkModelFinite(model, "tri.obj").error,
              "tri.obj: vertex 2 is not a finite point (1 inf 0)");

    MorphTarget record;
    reset(record);
    record.name = "smile";
    // The messages below name the vertex from this list, not the place in it: the bad delta is the
    // second entry and is reported as vertex 7.
    record.indices = {0, 7};
    record.vertices = {{0, 0, 0}, {1, 0, 0}};
    record.deltas = {{0, 0, 1}, {nan, 0, 0}};
    // With one record and a start of 1 nothing is left to check, so the NaN passes here and is
    // found on the next line with a start of 0.
    EXPECT_TRUE(checkMorphTargetsFinite({record}, 1, "a.lmt")); // from `first` on
    EXPECT_EQ(checkMorphTargetsFinite({record}, 0, "a.lmt").error,
              "a.lmt: morph target \"smile\": the delta of vertex 7 is not a finite number "
              "(nan 0 0)");
    // The delta is made finite again so that the refusal below can only come from the position.
    record.deltas[1] = {1, 0, 0};
    record.vertices[0].z = -inf;
    EXPECT_EQ(checkMorphTargetsFinite({record}, 0, "a.lmt").error,
              "a.lmt: morph target \"smile\": the position of vertex 0 is not a finite number "
              "(0 0 -inf)");

    // The two flags say whether the value is accepted as a weight and as a tolerance factor. They
    // differ for -1, since a weight may be negative and a tolerance factor may not.
    struct Value {
        double value;
        bool weight, tolerance;
    };
    // 1e39 is finite as a double but above the largest float, about 3.4e38, and is refused like an
    // infinity.
    for (const Value& v : {Value{0.5, true, true}, Value{-1, true, false}, Value{0, true, true},
                           Value{std::nan(""), false, false}, Value{HUGE_VAL, false, false},
                           Value{1e39, false, false}}) {
        SCOPED_TRACE(v.value);
        // An empty text means the value is accepted.
        EXPECT_EQ(weightRefusal(v.value, "w").empty(), v.weight);
        EXPECT_EQ(toleranceFactorRefusal(v.value, "d").empty(), v.tolerance);
    }
    // The second argument is the value as the user gave it, and the message quotes it unchanged.
    EXPECT_EQ(weightRefusal(1e39, "1e39"), "must be a finite number: 1e39");
    EXPECT_EQ(toleranceFactorRefusal(-1, "-1"), "must be a finite number of at least 0: -1");
}

TEST_F(HostileText, FilesWrittenTogetherAreAllOrNothing) {
    spit(dir / "old.obj", "old");
    std::filesystem::create_directory(dir / "folder.lmt"); // where the list should go
    // The entry that must fail stands in the middle, so the test covers a new file before it,
    // which must not remain, and an existing file after it, which must keep its text.
    const FileResult refused = writeFilesAtomically(
        {{path("a.mtl"), {"newmtl a\n"}}, {path("folder.lmt"), {"x"}}, {path("old.obj"), {"new"}}});
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find(path("folder.lmt")), std::string::npos) << refused.error;
    EXPECT_FALSE(std::filesystem::exists(dir / "a.mtl"));
    EXPECT_EQ(slurp(dir / "old.obj"), "old");
    // The two entries are old.obj and folder.lmt, both made by the test.
    EXPECT_EQ(scratch.entryCount(), 2u); // no temporary left behind

    // A file made while written whose piece cannot be made gives the others up too.
    FileToWrite made{path("old.obj"), {}};
    made.count = 40;
    made.threads = 3;
    // The function adds to the text it is handed. Piece 31 of 40 throws, so the failure comes
    // after other pieces may have been made on the three threads.
    made.make = [](size_t i, std::string& out) {
        if (i == 31)
            throw std::bad_alloc();
        out += 'n';
    };
    EXPECT_THROW(writeFilesAtomically({{path("a.mtl"), {"newmtl a\n"}}, made}), std::bad_alloc);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.mtl"));
    EXPECT_EQ(slurp(dir / "old.obj"), "old");
    EXPECT_EQ(scratch.entryCount(), 2u);

    made.make = [](size_t i, std::string& out) {
        // Piece i is one letter, so pieces 0, 1 and 2 give "n", "e" and "w" and a wrong order
        // would be visible in the file. The count has to be lowered from 40 before the call,
        // because higher numbers would read past the literal.
        out += "new"[i];
    };
    made.count = 3;
    ASSERT_TRUE(writeFilesAtomically({{path("a.mtl"), {"m"}}, made}));
    EXPECT_EQ(slurp(dir / "a.mtl"), "m");
    EXPECT_EQ(slurp(dir / "old.obj"), "new");
}

} // namespace
} // namespace kalvex
