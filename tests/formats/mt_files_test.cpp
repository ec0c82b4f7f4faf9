/*
 * Checks the text formats of single morph targets (OMT) and lists of them (LMT) in both
 * directions. Small records from smile, blink and recordOf are written and compared byte for byte
 * with data files or with the text functions, or parsed back and compared field by field.
 * Hand-made texts pin down what the reader accepts, skips and refuses, and that a refusal leaves
 * the caller's record or list alone. The last large test cuts the same texts into chunks for
 * several threads and expects the result of a single pass.
 */
#include "formats/lmt_format.h"
#include "formats/mt_text_reader.h"
#include "formats/omt_format.h"
#include "formats/text_scan.h"
#include "support/scratch.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

namespace kalvex {
namespace {

namespace fs = std::filesystem;

std::string dataPath(const std::string& name) {
    return std::string(KALVEX_TEST_DATA) + "/" + name;
}

std::string fileBytes(const std::string& path) {
    return test::slurp(path);
}

// Where two texts first differ, for a readable failure.
std::string firstDifference(const std::string& a, const std::string& b) {
    // Walks to the first unequal byte or to the end of the shorter text. For "ab" and "abc" it
    // stops at 2 and reports "" against "c"; substr accepts a start equal to the length and gives
    // an empty text there.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return "equal";
    return "differ at byte " + std::to_string(i) + ": \"" + a.substr(i, 20) + "\" vs \"" +
           b.substr(i, 20) + "\"";
}

using test::ScratchFolder;

// A small valid record: the three lists have the same length and index 3 is below basept 8. Its
// values have few decimals, so they come back from the text exactly.
MorphTarget smile() {
    MorphTarget r;
    r.name = "smile";
    r.basept = 8;
    r.source = "box.obj";
    r.target = "box2.obj";
    r.indices = {3};
    r.vertices = {{1, 1, 1}};
    r.deltas = {{0, 0.5f, 0}};
    return r;
}

// The same header fields as smile but nothing that moves, for the case of empty lists.
MorphTarget blink() {
    MorphTarget r = smile();
    r.name = "blink";
    r.indices.clear();
    r.vertices.clear();
    r.deltas.clear();
    return r;
}

// The worked examples of the two formats, byte for byte (CR LF, six decimals, the comments).
TEST(MorphTargetFiles, WriteTheWorkedExamplesByteForByte) {
    // The file name serves twice, as the name of the expected file in the data folder and as the
    // name written in the scratch folder.
    struct Case {
        const char* file;
        std::function<FileResult(const std::string&)> write;
    };
    const Case cases[] = {
        {"box2.omt",
         [](const std::string& path) {
             return writeOmt(smile(), path);
         }},
        {"smile_blink.lmt",
         [](const std::string& path) {
             return writeLmt({smile(), blink()}, path);
         }},
    };
    ScratchFolder dir;
    for (const Case& c : cases) {
        const std::string path = dir.file(c.file);
        ASSERT_TRUE(c.write(path)) << c.file;
        const std::string expected = fileBytes(dataPath(c.file));
        EXPECT_EQ(fileBytes(path), expected)
            << c.file << ": " << firstDifference(fileBytes(path), expected);
    }
}

TEST(OmtFile, FixedSixDecimalsAsPrintf) {
    // The list mixes signed zeros, values that round to zero or lie near half of the last decimal,
    // the largest and the smallest float and an infinity. Writing v, -v and v on one line tests
    // both signs of each.
    const float values[] = {0.0f,        -0.0f,      1e-7f,
                            -4e-7f,      0.0000005f, 1.0000005f,
                            123456.789f, -2.5f,      3.4028235e38f,
                            1e-45f,      0.1f,       std::numeric_limits<float>::infinity(),
                            16777217.0f};
    for (float v : values) {
        MorphTarget r;
        r.deltas = {{v, -v, v}};
        std::string text = omtText(r);
        // The largest float has 39 digits before the point, so it prints as 46 characters, or 47
        // with a sign. Three of them with separators and line end make 145, which fits in 200.
        char expected[200];
        std::snprintf(expected, sizeof expected, "d %f %f %f\r\n", static_cast<double>(v),
                      static_cast<double>(-v), static_cast<double>(v));
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    MorphTarget r;
    // A negative value that rounds to zero keeps its minus sign, as printf writes it.
    r.deltas = {{-1e-7f, 0, 0}};
    EXPECT_NE(omtText(r).find("d -0.000000 0.000000 0.000000\r\n"), std::string::npos);
}

TEST(OmtFile, EmptyRecordHasThreeZeroCounts) {
    std::string text = omtText(blink());
    // The count comments are written for empty lists too, and the header lines stay, so the record
    // keeps its basept and file names.
    EXPECT_EQ(text,
              "#Created by Kalvex\r\n\r\nbasept 8\r\nsource box.obj\r\ntarget box2.obj\r\n\r\n"
              "# 0 vertices\r\n\r\n# 0 deltas\r\n\r\n# 0 indices\r\n");
    MorphTarget read;
    ASSERT_TRUE(parseOmt(text, read, "dir/blink.omt"));
    EXPECT_TRUE(read.indices.empty() && read.vertices.empty() && read.deltas.empty());
    // The text holds no name, so the record gets the last part of the path, with its extension.
    // recordNameFromPath is the function that drops the extension.
    EXPECT_EQ(read.name, "blink.omt");
}

TEST(OmtFile, RoundTripKeepsFieldsToSixDecimals) {
    ScratchFolder dir;
    MorphTarget r = smile();
    // Spaces, a tab and a comma separate numbers or words elsewhere, but a file name is the rest
    // of its line and must keep them.
    r.source = "head with spaces.obj";
    r.target = "tab\there, comma.obj";
    r.indices = {0, 3, 7};
    // The first and last vertices hold values that six decimals cannot keep: 0.1234564 is written
    // as 0.123456, which is off by 0.0000004.
    r.vertices = {{0.1234564f, -2, 3}, {1, 1, 1}, {-0.0000004f, 5e5f, 1e-3f}};
    r.deltas = {{0.3333333f, 0, -0.0000001f}, {0, 0.5f, 0}, {1.5f, -1.5f, 2}};
    std::string path = dir.file("round.omt");
    ASSERT_TRUE(writeOmt(r, path));
    MorphTarget read;
    reset(read);
    ASSERT_TRUE(readOmt(read, path));
    EXPECT_EQ(read.name, "round.omt");
    EXPECT_EQ(read.basept, r.basept);
    EXPECT_EQ(read.source, r.source);
    EXPECT_EQ(read.target, r.target);
    EXPECT_EQ(read.indices, r.indices);
    ASSERT_EQ(read.vertices.size(), 3u);
    ASSERT_EQ(read.deltas.size(), 3u);
    for (size_t m = 0; m < 3; ++m) {
        // Rounding to six decimals moves a value by at most half of the last place, which is 5e-7.
        EXPECT_NEAR(read.vertices[m].x, r.vertices[m].x, 5e-7);
        EXPECT_NEAR(read.vertices[m].y, r.vertices[m].y, 5e-7);
        EXPECT_NEAR(read.vertices[m].z, r.vertices[m].z, 5e-7);
        EXPECT_NEAR(read.deltas[m].x, r.deltas[m].x, 5e-7);
        EXPECT_NEAR(read.deltas[m].y, r.deltas[m].y, 5e-7);
        EXPECT_NEAR(read.deltas[m].z, r.deltas[m].z, 5e-7);
    }
    // Negative and positive zero compare equal, so this holds whichever sign the reader gives.
    EXPECT_EQ(read.deltas[0].z, 0.0f); // -0.000000 reads back as zero
}

TEST(OmtFile, ReaderRulesOnHandMadeLines) {
    struct Case {
        const char* what;
        const char* text;
        void (*check)(const MorphTarget&);
    };
    // The parsed record is checked as a whole: its three lists must have the same length and
    // indices must lie below basept. That is why texts about a v or d line also carry the other
    // lines, as in "i 0" with "b 1".
    const Case cases[] = {
        {"single number", "v 1.5\nd 1 2 3\ni 0\nb 1\n",
         [](const MorphTarget& r) {
             // Numbers missing at the end of a line are zero.
             EXPECT_EQ(r.vertices[0], (Vector3{1.5f, 0, 0}));
         }},
        {"unparsable number", "v 1 x 3\nd 1 2 3\ni 0\nb 1\n",
         [](const MorphTarget& r) {
             // The scan stops at the x, so the 3 behind it is not read and y and z are both zero.
             EXPECT_EQ(r.vertices[0], (Vector3{1, 0, 0}));
         }},
        {"first character only, last name wins, LF only",
         "bogus 5\nsrc first\nsource second one\ntgt x\n# c\nzap\n\n",
         [](const MorphTarget& r) {
             // The first letter decides the kind of line: "bogus 5" sets basept, "src" and
             // "source" both set the source, and "zap" is passed over.
             EXPECT_EQ(r.basept, 5);
             EXPECT_EQ(r.source, "second one");
             EXPECT_EQ(r.target, "x");
         }},
        {"value-less lines skipped", "source keep\nsource\ni\nv\nd \r\nb\n",
         [](const MorphTarget& r) {
             // A line without a value changes nothing: the bare "source" does not clear the
             // earlier name, and "d " followed by CR adds no delta.
             EXPECT_EQ(r.source, "keep");
             EXPECT_TRUE(r.indices.empty() && r.vertices.empty() && r.deltas.empty());
         }},
        {"non-integer index skipped", "i seven\n",
         [](const MorphTarget& r) {
             EXPECT_TRUE(r.indices.empty());
         }},
        {"any order, CR LF", "i 2\r\nd 0 1 0\r\nb 3\r\nv 1 1 1\r\n",
         [](const MorphTarget& r) {
             // The index comes before basept here, so the range check has to wait until the whole
             // text is read.
             EXPECT_EQ(r.indices, std::vector<int32_t>{2});
             EXPECT_EQ(r.deltas[0], (Vector3{0, 1, 0}));
         }},
        {"leading separators; numbers separated by commas stop the scan",
         "\t, v 1 2 3\n  d,4,5,6\ni 0\nb 1\n",
         [](const MorphTarget& r) {
             // Tabs, spaces and commas before the first word or number are skipped. A comma after
             // a number ends the scan, so "d,4,5,6" gives 4 0 0.
             EXPECT_EQ(r.vertices[0], (Vector3{1, 2, 3}));
             EXPECT_EQ(r.deltas[0], (Vector3{4, 0, 0}));
         }},
    };
    for (const Case& c : cases) {
        MorphTarget r;
        FileResult result = parseOmt(c.text, r, "x.omt");
        ASSERT_TRUE(result) << c.what << ": " << result.error;
        c.check(r);
    }
}

TEST(OmtFile, LongLinesAreReadWhole) {
    // A name of 1000 characters would be cut or split by a reader with a short fixed line buffer.
    std::string name(1000, 'n');
    MorphTarget r;
    ASSERT_TRUE(parseOmt("source " + name + "\n", r, "x.omt"));
    EXPECT_EQ(r.source, name);
}

TEST(OmtFile, RefusesBrokenRecordsAndLeavesTheRecord) {
    MorphTarget r;
    r.source = "untouched";
    // The file has a source and list lines of its own, but the checks come before anything is
    // handed over, so the caller's record keeps its old source and its empty lists.
    FileResult result = readOmt(r, dataPath("unequal.omt"));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, dataPath("unequal.omt") +
                                ": 2 indices, 2 vertices and 1 deltas; the three lists must "
                                "have the same length");
    EXPECT_EQ(r.source, "untouched");
    EXPECT_TRUE(r.indices.empty());

    MorphTarget big;
    // An index must be less than basept: with basept 3 the largest allowed is 2. The message
    // counts entries from one.
    result = parseOmt("b 3\nv 0 0 0\nd 0 0 0\ni 3\n", big, "big.omt");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, "big.omt: index 3 (entry 1) is not below basept 3");
}

TEST(OmtFile, MissingFileIsAnError) {
    MorphTarget r;
    FileResult result = readOmt(r, dataPath("no_such.omt"));
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("no_such.omt"), std::string::npos);
}

TEST(OmtFile, FailedSaveKeepsTheOldFile) {
    ScratchFolder dir;
    std::string path = dir.file("keep.omt");
    ASSERT_TRUE(writeOmt(blink(), path));
    const std::string before = fileBytes(path);
    MorphTarget big = smile();
    // Each v line of this record takes 30 bytes, so the 1000 vertices alone need 30,000 bytes, far
    // above the limit set below.
    big.indices.assign(1000, 3);
    big.vertices.assign(1000, {1, 1, 1});
    big.deltas.assign(1000, {0, 0.5f, 0});
    {
        // The limit object lives in the inner block only, so it is gone before the old file is
        // read again and the folder is counted.
        test::FileSizeLimit limit(before.size() + 100); // the new text is longer
        FileResult result = writeOmt(big, path);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(dir.entryCount(), 1u); // no temporary left behind
}

// A record of `n` vertices, deltas and indices, values that differ line by line.
MorphTarget recordOf(size_t n) {
    MorphTarget r = smile();
    // The indices run from 0 to n - 1, so a basept of n + 1 keeps them all in range.
    r.basept = static_cast<int32_t>(n + 1);
    r.indices.clear();
    r.vertices.clear();
    r.deltas.clear();
    for (size_t i = 0; i < n; ++i) {
        r.indices.push_back(static_cast<int32_t>(i));
        r.vertices.push_back({float(i), 0.25f, -1});
        // Eighths have at most three decimals, so these values are written exactly.
        r.deltas.push_back({0, float(i) / 8, 2});
    }
    return r;
}

TEST(OmtFile, BodyPiecesJoinToTheBody) {
    // The sizes cover an empty record, lists that divide evenly into pieces (8 lines in pieces of
    // 2), lists with a remainder (8 in pieces of 3) and pieces longer than the whole list.
    for (const MorphTarget& record : {blink(), smile(), recordOf(5), recordOf(8)})
        for (size_t lines : {size_t{1}, size_t{2}, size_t{3}, size_t{8}, size_t{100}}) {
            std::string body, pieces;
            writeMTBody(record, body);
            // Pieces are appended to one text in ascending order, so a line missing, doubled or
            // put between the wrong lists at a piece boundary makes it differ from writeMTBody.
            for (size_t p = 0; p < mtBodyPieceCount(record, lines); ++p)
                writeMTBodyPiece(record, p, lines, pieces);
            EXPECT_EQ(pieces, body) << record.indices.size() << " in " << lines;
        }
}

// A list made in pieces while it is written gives the text of lmtText, also a record longer
// than a piece and one with a weight.
TEST(LmtFile, AListMadeWhileWrittenIsItsText) {
    ScratchFolder dir;
    // The long record stands between short ones, so the change from one record to the next is
    // tested on both sides of it.
    MorphTargetList list = {smile(), blink(), recordOf(140000), recordOf(3)};
    list[0].weight = 0.75f;
    const std::string path = (dir.path() / "made.lmt").string();
    ASSERT_TRUE(writeFilesAtomically({lmtFileToWrite(list, path, LmtWeights::Written)}));
    const std::string expected = lmtText(list, LmtWeights::Written);
    const std::string written = fileBytes(path);
    // The texts have hundreds of thousands of lines, so only the place of the first difference is
    // printed.
    EXPECT_TRUE(written == expected) << firstDifference(written, expected);
}

TEST(LmtFile, RoundTripKeepsRecordsNamesAndOrder) {
    ScratchFolder dir;
    MorphTarget eye = smile();
    eye.name = "left eye";
    MorphTargetList list{smile(), blink(), eye, smile()};
    // The plain list text carries neither a weight nor the byPosition flag. Both are set on the
    // first record to show that they come back as 0 and false.
    list[0].weight = 0.7f;
    list[0].byPosition = true;
    std::string path = dir.file("list.lmt");
    ASSERT_TRUE(writeLmt(list, path));
    MorphTargetList read;
    ASSERT_TRUE(readLmt(read, path));
    ASSERT_EQ(read.size(), 4u);
    // Two records share the name "smile". They stay separate and in their places, since the name
    // is not a key.
    const char* names[] = {"smile", "blink", "left eye", "smile"};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(read[k].name, names[k]);
        EXPECT_EQ(read[k].weight, 0.0f);
        EXPECT_FALSE(read[k].byPosition);
        EXPECT_EQ(read[k].indices, list[k].indices);
        // Exact comparison works because 1 and 0.5 survive six decimals unchanged.
        EXPECT_EQ(read[k].vertices, list[k].vertices);
        EXPECT_EQ(read[k].deltas, list[k].deltas);
        EXPECT_EQ(read[k].basept, 8);
        EXPECT_EQ(read[k].source, "box.obj");
    }
}

TEST(LmtFile, EntriesWithoutEmptyLinesOrInAnotherOrderLoadTheSame) {
    MorphTargetList expected;
    ASSERT_TRUE(readLmt(expected, dataPath("smile_blink.lmt")));
    // One letter is enough for each kind of line, and the second record starts with "m". The lists
    // come before basept and in reverse order, and no empty line parts the records.
    const std::string compact = "morphtarget smile\ni 3\nd 0 0.5 0\nv 1 1 1\nt box2.obj\n"
                                "s box.obj\nb 8\nm blink\nb 8\ns box.obj\nt box2.obj\n";
    MorphTargetList read;
    ASSERT_TRUE(parseLmt(compact, read, "compact.lmt"));
    ASSERT_EQ(read.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        MorphTarget a = read[k], b = expected[k];
        // maxDelta is taken out of the comparison on both sides; the other fields must match.
        a.maxDelta = b.maxDelta = 0;
        EXPECT_EQ(a, b) << k;
    }
}

TEST(LmtFile, SingleBodyPastedAfterAMorphtargetLineIsAnEntry) {
    // The body of a single file starts with its own comment and an empty line. Inside a list entry
    // these are skipped, and the name comes from the morphtarget line in front.
    std::string body = fileBytes(dataPath("box2.omt"));
    MorphTargetList read;
    ASSERT_TRUE(parseLmt("morphtarget pasted\r\n" + body, read, "pasted.lmt"));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "pasted");
    EXPECT_EQ(read[0].indices, std::vector<int32_t>{3});
}

TEST(LmtFile, SkipsLinesBeforeTheFirstEntry) {
    MorphTargetList read;
    ASSERT_TRUE(readLmt(read, dataPath("hand_made.lmt")));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "left eye");
    EXPECT_EQ(read[1].name, "left eye");
    // The two records have the same name, so their contents tell them apart.
    EXPECT_EQ(read[0].indices, std::vector<int32_t>{1});
    EXPECT_EQ(read[0].vertices[0], (Vector3{1, 2, 3}));
    EXPECT_EQ(read[0].deltas[0], (Vector3{0.5f, 0, 0}));
    EXPECT_EQ(read[0].basept, 4);
    EXPECT_EQ(read[0].source, "a b c");
    EXPECT_EQ(read[0].target, "");
    EXPECT_EQ(read[1].basept, 8);

    MorphTargetList nameless;
    // "i 1" stands before any entry and is skipped. A morphtarget line starts a record with or
    // without a name, also with just a space behind it. "b 2" belongs to the last record, which is
    // why "a" keeps basept 0.
    ASSERT_TRUE(parseLmt("i 1\nmorphtarget\nmorphtarget a\nmorphtarget \nb 2\n", nameless, "x"));
    ASSERT_EQ(nameless.size(), 3u);
    EXPECT_EQ(nameless[0].name, "");
    EXPECT_EQ(nameless[1].name, "a");
    EXPECT_EQ(nameless[1].basept, 0);
    EXPECT_EQ(nameless[2].name, "");
    EXPECT_EQ(nameless[2].basept, 2);
}

TEST(LmtFile, ARecordWithoutANameComesBackAsARecordOfItsOwn) {
    MorphTarget unnamed = smile();
    unnamed.name = "";
    // The unnamed record differs from smile in basept, target and index, so a merge of the two
    // would be noticed.
    unnamed.basept = 9;
    unnamed.target = "other.obj";
    unnamed.indices = {5};
    // Both orders matter. If the unnamed record had no line of its own, its values would run into
    // the record before it, or, standing first, would be skipped as lines before the first entry.
    for (const MorphTargetList& list :
         {MorphTargetList{smile(), unnamed}, MorphTargetList{unnamed, smile()}}) {
        MorphTargetList read;
        ASSERT_TRUE(parseLmt(lmtText(list), read, "x.lmt"));
        ASSERT_EQ(read.size(), 2u);
        for (size_t k = 0; k < 2; ++k)
            EXPECT_EQ(read[k], list[k]) << k;
    }
}

TEST(LmtFile, RefusedFileLeavesTheListAsItWas) {
    // The list is filled beforehand to show that a refusal neither clears it nor adds the records
    // read up to the fault.
    MorphTargetList list{smile()};
    FileResult result = readLmt(list, dataPath("index_too_big.lmt"));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, dataPath("index_too_big.lmt") +
                                ":6: morph target \"bad\": index 4 (entry 1) is not below "
                                "basept 4");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], smile());
}

// The text is read in chunks of whole lines on several threads; every cutting, down to a line per
// chunk, must give what one pass over the text gives: the same records, or the same refusal.
TEST(MorphTargetText, EveryCuttingReadsAsOnePass) {
    // A body with two entries in each list, CR LF, an empty line and a comment, so that chunks can
    // also begin on lines without data.
    const std::string body = "basept 4\r\nsource a b\r\ntarget c\r\n\r\nv 1 2 3\r\nv 4 5 6\r\n"
                             "# 2 vertices\r\nd 0.5 0 0\r\nd 0 0.25 0\r\ni 3\r\ni 0\r\n";
    // The checks further down pick texts by position, namely 1, 5 and 6, so new texts belong at
    // the end. The last text is built with its length of 48 because of the NUL inside it; the
    // number has to follow when that text changes.
    const std::vector<std::string> texts = {
        body,
        "i 1\nv 9 9 9\nmorphtarget first\n" + body + "morphtarget\nb 7\nv 1\nd 2\ni 6\n",
        "morphtarget w\n# default weight 0.5\nb 1\n# default weight nan\nv 0 0 0\nd 1 1 1\ni 0\n",
        // settings repeated across records and chunks: the last one of each record counts
        "morphtarget a\nb 2\nsource s1\nb 3\ni 2\nmorphtarget b\nsource s2\nb 1\nsource s3\n",
        // refusals: an index beyond 32 bits before any record (skipped by a list), in a record,
        // and a record of unequal lists
        "i 4294967297\nmorphtarget a\nb 2\nv 0 0 0\nd 0 0 0\ni 1\n",
        "morphtarget a\nb 2\nv 0 0 0\nd 0 0 0\ni 1\nmorphtarget b\nb 99999999999\n",
        "morphtarget a\nb 2\nv 0 0 0\nv 1 1 1\nd 0 0 0\ni 1\n",
        // lines cut at a NUL, a lone CR inside a line, no line end at the end, i without a number
        std::string("b 3\nv 1 2\0 3\nd 1\r2 3\ni x\ni 1\nd 0 0 0\nv 4 4 4\ni 2", 48),
    };
    // One thread and a chunk size of 1 GiB, far more than these texts hold, give the single pass
    // that the cuttings are measured against.
    const MTReadOptions whole{1, size_t{1} << 30};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        MorphTarget once;
        reset(once);
        once.indices = {0}; // a single file's lists are appended to
        MorphTargetList listOnce;
        const FileResult omtOnce = readOmtText(text, once, "x.omt", whole);
        const FileResult lmtOnce = readLmtText(text, listOnce, "x.lmt", whole);
        // With 1 byte a chunk shrinks to one line; 7 and 40 put the cuts at other places, inside
        // records and between them.
        for (size_t chunkBytes : {size_t{1}, size_t{7}, size_t{40}}) {
            const MTReadOptions cut{3, chunkBytes};
            MorphTarget record;
            reset(record);
            // The record must start as once did, or the comparison would fail for that reason
            // alone.
            record.indices = {0};
            MorphTargetList list;
            const FileResult omt = readOmtText(text, record, "x.omt", cut);
            const FileResult lmt = readLmtText(text, list, "x.lmt", cut);
            EXPECT_EQ(omt.ok, omtOnce.ok);
            // The messages hold line numbers of the whole text, so lines must be counted across
            // chunks and the same fault must be reported whichever thread meets one first.
            EXPECT_EQ(omt.error, omtOnce.error);
            EXPECT_EQ(record, once);
            EXPECT_EQ(lmt.ok, lmtOnce.ok);
            EXPECT_EQ(lmt.error, lmtOnce.error);
            EXPECT_EQ(list, listOnce);
        }
    }
    // What one pass gives, spelled out for the list with a record before the first name.
    MorphTargetList list;
    // The lines before "morphtarget first" are skipped, even though with a line per chunk they are
    // read apart from the line that shows they belong to no record.
    ASSERT_TRUE(readLmtText(texts[1], list, "x.lmt", {3, 1}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "first");
    EXPECT_EQ(list[0].source, "a b");
    EXPECT_EQ(list[0].indices, (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(list[0].deltas[1], (Vector3{0, 0.25f, 0}));
    EXPECT_EQ(list[1].name, "");
    EXPECT_EQ(list[1].basept, 7);
    // "v 1" gives y and z as zero, also in a chunk of its own.
    EXPECT_EQ(list[1].vertices[0], (Vector3{1, 0, 0}));
    // Lone CRs end a line's name: the numbers after one are not read, those before are.
    MorphTargetList cut;
    // Expected line by line: "v \r1 2 3" gives 1 2 3, as the CR comes right after the single space
    // behind the name, while "v 1\r2 3" stops at the CR and gives 1 0 0. "d \r" adds nothing, but
    // "d  \r9" with two spaces adds a zero delta. This leaves three entries in each list, as the
    // length check requires.
    ASSERT_TRUE(readLmtText("morphtarget a\nbasept 5\nv \r1 2 3\nv 1\r2 3\nv 7 7 7\nd \r\n"
                            "d 0 \r 4 5\nd 1 1 1\nd  \r9\ni \r3\ni 2\r7\ni 4\n",
                            cut, "cr.lmt", {3, 1}));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].vertices, (std::vector<Vector3>{{1, 2, 3}, {1, 0, 0}, {7, 7, 7}}));
    EXPECT_EQ(cut[0].deltas, (std::vector<Vector3>{{0, 0, 0}, {1, 1, 1}, {0, 0, 0}}));
    EXPECT_EQ(cut[0].indices, (std::vector<int32_t>{3, 2, 4}));
    MorphTargetList refused;
    // The same list is used for two refusals in a row and must still be empty after both.
    const FileResult beyond = readLmtText(texts[5], refused, "x.lmt", {3, 1});
    // The bad value is on the seventh line of the text, and with a line per chunk this number can
    // only come from counting the chunks before it.
    EXPECT_EQ(beyond.error, "x.lmt:7: b 99999999999 lies beyond the 32-bit range");
    const FileResult unequal = readLmtText(texts[6], refused, "x.lmt", {3, 1});
    EXPECT_EQ(unequal.error.rfind("x.lmt:1: morph target \"a\": 1 indices, 2 vertices", 0), 0u)
        << unequal.error;
    EXPECT_TRUE(refused.empty());
}

TEST(MTFileNames, RecordNameAndExtension) {
    EXPECT_EQ(recordNameFromPath("/a/b/smile.omt"), "smile");
    // Only the part after the last dot is dropped, and the case of the extension does not matter.
    EXPECT_EQ(recordNameFromPath("a.b.OMT"), "a.b");
    // A dot in a folder name is no extension: the name is cut out of the path first, and "noext"
    // stays whole.
    EXPECT_EQ(recordNameFromPath("dir.v2/noext"), "noext");
    EXPECT_TRUE(hasExtension("x/Head.Omt", ".omt"));
    EXPECT_TRUE(hasExtension("HEAD.LMT", ".lmt"));
    EXPECT_FALSE(hasExtension("head.omt.bak", ".omt"));
    EXPECT_FALSE(hasExtension("dir.omt/head", ".omt"));
    // The dot is part of the extension, so a file called just "omt" has none.
    EXPECT_FALSE(hasExtension("omt", ".omt"));
}

} // namespace
} // namespace kalvex
