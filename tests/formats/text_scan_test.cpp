/*
 * Checks the low-level text scanning mostly against the C library: the same text goes to sscanf or
 * atof and to the scanner under test, and counts, values and untouched outputs must agree. Chosen
 * forms cover the edges, and random text from fixed seeds looks for those nobody listed. Where the
 * C library has no counterpart, as for splitting statements, tokens and lines, tables of expected
 * results state the rules. The last tests read files whole, with one and with several threads, and
 * compare bytes and error messages.
 */
#include "formats/text_scan.h"
#include "support/scratch.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace kalvex {
namespace {

// The reference: the C library's own scanning of the same text.
int referenceFloats(const std::string& text, float* out) {
    // sscanf returns EOF, which is negative, when the text ends before a first conversion. The
    // scanner reports such text as 0 numbers, so the two are brought together here.
    int count = std::sscanf(text.c_str(), "%f %f %f", &out[0], &out[1], &out[2]);
    return count < 0 ? 0 : count;
}

void expectSameFloats(const std::string& text) {
    // Both arrays start with the same marker, so a slot that only one side writes shows up as a
    // difference.
    float ours[3] = {7, 7, 7}, theirs[3] = {7, 7, 7};
    int count = scanFloats(text, ours, 3);
    // ASSERT returns from this helper only, so the caller's loop goes on with its next text.
    ASSERT_EQ(count, referenceFloats(text, theirs)) << "text: \"" << text << "\"";
    // Bit patterns, so that -0 and NaN are compared too; untouched slots must stay 7.
    EXPECT_EQ(std::memcmp(ours, theirs, sizeof ours), 0) << "text: \"" << text << "\"";
}

TEST(ScanFloats, MatchesScanfOnTrickyForms) {
    // No expected values are listed, since the C library supplies them at run time. "1,2,3" must
    // stop after one number, because a comma is not white space, while "1.5.5 2" splits into 1.5,
    // .5 and 2. 16777217 is 2^24 + 1, which float cannot hold, so it tests rounding.
    const char* cases[] = {"1 2 3",
                           "  -1.5\t2e3 .25",
                           "1,2,3",
                           "1e 5 6",
                           "1e+ 5",
                           "1ex 2",
                           "0x1p3 2 3",
                           "0x 1",
                           "0x1p 7",
                           "-0x1.8p1 0X.8",
                           "+5 -6 +7",
                           "+-5",
                           ".",
                           "5. .5 -.5e1",
                           "inf -inf 1",
                           "infinity nan 2",
                           "nan(12) 3",
                           "-nan 1",
                           "1.5.5 2",
                           "1e50 -1e50 1e-50",
                           "1e-40 1.4e-45 3.4028235e38",
                           "3.4028236e38 3.40282357e38 1",
                           "-0 -0.0 0",
                           "",
                           "   ",
                           "abc 1",
                           "1 abc 2",
                           "0.1000000000000000055511151231257827 2 3",
                           "16777217 16777219 0.30000001192092896",
                           "123456789012345678901234567890 1 2",
                           "1\v2\f3",
                           "7.0000005 7.00000055 -7.0000005",
                           "00001.5000 -00 000"};
    for (const char* text : cases)
        expectSameFloats(text);
}

TEST(ScanFloats, MatchesScanfOnRandomNumberText) {
    std::mt19937 random(12345);
    // The digits appear four times, so that about three characters in four are digits and much of
    // the text starts as a number, with signs, exponents, hex prefixes and the letters of "nan"
    // mixed in.
    const std::string alphabet = "0123456789012345678901234567890123456789.-+eE xXpnai,";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        size_t length = random() % 24;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        expectSameFloats(text);
    }
}

TEST(ScanFloats, MatchesScanfOnPrintedFloats) {
    std::mt19937 random(777);
    for (int round = 0; round < 20000; ++round) {
        uint32_t bits = static_cast<uint32_t>(random());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        char text[128];
        // Nine significant digits are enough to identify a float, 17 a double. The second format
        // adds hexadecimal floats through %a, and random bits bring in infinities and NaNs as
        // printf spells them.
        const char* formats[] = {"%.9g %.3e %f", "%.17g %a %.1f"};
        std::snprintf(text, sizeof text, formats[round % 2], value, value * 0.5f, value * 3.0f);
        expectSameFloats(text);
    }
}

TEST(ScanNameFloats, EqualsScanningTheCutName) {
    std::mt19937 random(31);
    // Contains '\r', which ends a name, so the direct scan must stop where the cut name would have
    // ended, even with digits after it.
    const std::string alphabet = "0123456789.-e \r\n\t,x";
    for (int round = 0; round < 20000; ++round) {
        std::string tail;
        size_t length = random() % 20;
        for (size_t i = 0; i < length; ++i)
            tail += alphabet[random() % alphabet.size()];
        float cut[3] = {7, 7, 7}, direct[3] = {7, 7, 7};
        // The long way, which defines the result: cut the name out first, then scan it.
        // scanNameFloats gets the uncut tail and must give the same count and the same bits.
        int expected = scanFloats(statementName(Statement{"v", tail}), cut, 3);
        ASSERT_EQ(scanNameFloats(tail, direct, 3), expected) << tail;
        EXPECT_EQ(std::memcmp(cut, direct, sizeof cut), 0) << tail;
    }
}

TEST(ScanFloats, StopsAtMaxAndReadsOnlyTheView) {
    float out[2] = {0, 0};
    std::string text = "1 2 3";
    EXPECT_EQ(scanFloats(std::string_view(text).substr(0, 3), out, 2), 2);
    EXPECT_EQ(out[1], 2.0f);
    float one[1] = {0};
    std::string longer = "12345";
    // The view ends inside the number. Code that handed its start to strtof would read on to
    // 12345, since the string behind it continues.
    EXPECT_EQ(scanFloats(std::string_view(longer).substr(0, 2), one, 1), 1);
    EXPECT_EQ(one[0], 12.0f);
}

TEST(ScanInt, MatchesScanf) {
    // Around the limits of int32_t and beyond them, the result is held to what the platform's
    // sscanf delivers, including the values too large for it. Nine and ten digits, and leading
    // zeros, lie on both sides of the length at which a number may overflow.
    const char* cases[] = {"0",
                           "17",
                           "-3",
                           "+7",
                           "-",
                           "+",
                           "- 5",
                           "\v5",
                           "12abc",
                           "abc",
                           "",
                           "2147483647",
                           "2147483648",
                           "-2147483649",
                           "99999999999",
                           "99999999999999999999999",
                           "-99999999999999999999999",
                           "4294967297",
                           "123456789",
                           "-123456789",
                           "1234567890",
                           "-1234567890",
                           "000000000012",
                           "-x",
                           "12/3",
                           "-0"};
    for (const char* text : cases) {
        // Both start at -99, so the test also requires that a failed scan leaves its output alone,
        // as sscanf does.
        int32_t ours = -99;
        int theirs = -99;
        int converted = std::sscanf(text, "%d", &theirs);
        // Comparing with 1 counts both 0 and EOF as failure.
        EXPECT_EQ(scanInt(text, ours), converted == 1) << text;
        EXPECT_EQ(ours, theirs) << text;
    }
    // Advancing: just past the number, so that a format's next literal can be matched.
    std::string_view rest = "-42/7";
    int32_t value = 0;
    ASSERT_TRUE(consumeInt(rest, value));
    EXPECT_EQ(value, -42);
    EXPECT_EQ(rest, "/7");
    // On failure the view must not move, so that the caller can try another form at the same
    // place.
    std::string_view none = "/7";
    EXPECT_FALSE(consumeInt(none, value));
    EXPECT_EQ(none, "/7");
}

TEST(ScanDouble, MatchesAtof) {
    // atof gives 0 where no number starts, so "abc" and "" expect 0, not an error. NaN is left out
    // because it would not equal itself.
    const char* cases[] = {"500", "1.5", "abc", "", "1e", "0x10", "-2.5e-3x", "+3", "inf", ".5"};
    for (const char* text : cases)
        EXPECT_EQ(scanDouble(text), std::atof(text)) << text;
}

TEST(ScanFiniteFloat, ReadsAsAtofAndRefusesWhatIsNoFiniteNumber) {
    // Trailing text is ignored and too small a number becomes 0: 1e-50 is accepted, since 0 is
    // finite.
    const std::pair<const char*, float> numbers[] = {
        {"0.57", 0.57f},  {"  -2", -2.0f}, {"1e", 1.0f},    {"0x10", 16.0f},
        {"1.5abc", 1.5f}, {"+.5", 0.5f},   {"3e38", 3e38f}, {"1e-50", 0.0f}};
    for (const auto& [text, value] : numbers) {
        // The result is checked before it is dereferenced, as it may hold no value.
        ASSERT_TRUE(scanFiniteFloat(text)) << text;
        EXPECT_EQ(*scanFiniteFloat(text), value) << text;
    }
    // 1e39 fits a double but not a float, and 1e999 fits neither; both must be refused, not
    // returned as infinity.
    for (const char* text :
         {"", "  ", "abc", "-", ".", "e5", "inf", "-INF", "nan", "1e39", "1e999"})
        EXPECT_FALSE(scanFiniteFloat(text)) << text;
}

// The expected name is what statementName makes of the statement, not the raw rest of the line.
struct SplitCase {
    const char* line;
    const char* keyword;
    const char* name;
};

TEST(SplitStatement, KeywordAndName) {
    // Leading blanks, commas and tabs are skipped, but after the keyword just one separator is
    // dropped: "g  two spaces" keeps its second space. Inside the name, separators stay. Carriage
    // returns before the name are skipped and the next one ends it, so "g\r\rname\rtail" gives
    // "name".
    const SplitCase cases[] = {
        {"g body part", "g", "body part"},
        {"  ,\tg body", "g", "body"},
        {"g", "g", ""},
        {"g ", "g", ""},
        {"g\r", "g", ""},
        {"g  two spaces", "g", " two spaces"},
        {"g,a, b\tc", "g", "a, b\tc"},
        {"g\r\rname\rtail", "g", "name"},
        {"usemtl red\r", "usemtl", "red"},
        {"", "", ""},
        {" ,\t\r", "", ""},
        {"#comment", "#comment", ""},
    };
    for (const SplitCase& c : cases) {
        Statement statement = splitStatement(c.line);
        EXPECT_EQ(statement.keyword, c.keyword) << c.line;
        EXPECT_EQ(statementName(statement), c.name) << c.line;
    }
}

TEST(SplitStatement, ShiftJisNamesStayWhole) {
    // "顔" in Shift-JIS is 0x8A 0xE7; "表" is 0x95 0x5C, whose trail byte is a backslash.
    std::string line = "g \x8A\xE7 \x95\x5C";
    EXPECT_EQ(statementName(splitStatement(line)), "\x8A\xE7 \x95\x5C");
}

TEST(NextToken, SkipsSeparators) {
    // Each call takes its token off the front of the view. Slashes belong to the token, a run of
    // commas counts as one gap, and an exhausted view keeps giving an empty token, which can end a
    // loop.
    std::string_view text = " 1/2/3,,4//5\t6 ";
    EXPECT_EQ(nextToken(text), "1/2/3");
    EXPECT_EQ(nextToken(text), "4//5");
    EXPECT_EQ(nextToken(text), "6");
    EXPECT_EQ(nextToken(text), "");
    EXPECT_EQ(nextToken(text), "");
}

std::vector<std::string> allLines(std::string_view buffer) {
    std::vector<std::string> lines;
    LineReader reader(buffer);
    TextLine line;
    while (reader.next(line)) {
        // Checked before the line is stored, so the size is still the count of earlier lines and
        // numbering starts at 1.
        EXPECT_EQ(line.number, static_cast<int64_t>(lines.size()) + 1);
        lines.emplace_back(line.text);
    }
    return lines;
}

TEST(LineReader, LineEndsAndLastLine) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(allLines(""), Lines{});
    EXPECT_EQ(allLines("a\nb\n"), (Lines{"a", "b"}));
    EXPECT_EQ(allLines("a\r\nb\r\n"), (Lines{"a", "b"}));
    EXPECT_EQ(allLines("a\nlast"), (Lines{"a", "last"}));
    // A newline ends a line and does not begin another: two of them make two empty lines, and a
    // final one adds nothing.
    EXPECT_EQ(allLines("\n\n"), (Lines{"", ""}));
    EXPECT_EQ(allLines("a\rb\n"), (Lines{"a\rb"}));
    EXPECT_EQ(allLines("a\\\nb"), (Lines{"a\\", "b"})); // no joining of continued lines
    // The length is given because the literal would otherwise end at its NUL. The line is cut
    // there, dropping "cd", but reading goes on after the newline.
    EXPECT_EQ(allLines(std::string_view("ab\0cd\nx", 7)), (Lines{"ab", "x"}));
}

TEST(LineReader, LongLinesStayWhole) {
    std::string longLine(100000, 'x');
    EXPECT_EQ(allLines(longLine + "\nshort"), (std::vector<std::string>{longLine, "short"}));
}

TEST(ReadWholeFile, ReadsAndReportsMissingFiles) {
    std::string contents = "old";
    FileResult missing = readWholeFile("/nonexistent/kalvex/file.obj", contents);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "cannot open /nonexistent/kalvex/file.obj: No such file or directory");
    FileResult present = readWholeFile(std::string(KALVEX_TEST_DATA) + "/triangle.obj", contents);
    ASSERT_TRUE(present.ok) << present.error;
    EXPECT_EQ(contents.substr(0, 2), "v ");
}

TEST(PathParts, FileAndFolder) {
    EXPECT_EQ(fileNamePart("/a/b/c.obj"), "c.obj");
    EXPECT_EQ(fileNamePart("c.obj"), "c.obj");
    // The slash stays on the folder, so folder and file name joined give the path again, also when
    // the folder is empty.
    EXPECT_EQ(folderPart("/a/b/c.obj"), "/a/b/");
    EXPECT_EQ(folderPart("c.obj"), "");
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

TEST(ReadWholeFile, SlicesOnThreadsGiveTheSameBytes) {
    test::ScratchFolder folder;
    std::string path = folder.file("big.obj");
    std::string text;
    std::mt19937 random(5);
    // With 8 MB slices this gives two full ones and a rest of 1 MB and 12345 bytes, so 8 threads
    // are more than there are slices.
    text.resize((size_t{17} << 20) + 12345); // a few 8 MB slices and an uneven rest
    for (char& c : text)
        c = static_cast<char>('a' + random() % 26);
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before it is read.
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<long>(text.size()));
    for (int threads : {1, 2, 3, 8}) {
        FileBytes bytes;
        ASSERT_TRUE(readWholeFile(path, bytes, threads).ok);
        EXPECT_TRUE(bytes.text() == text) << threads << " threads";
    }
    FileBytes small;
    ASSERT_TRUE(readWholeFile(std::string(KALVEX_TEST_DATA) + "/triangle.obj", small, 4).ok);
    EXPECT_EQ(small.text().substr(0, 2), "v ");
    FileBytes missing;
    EXPECT_EQ(readWholeFile(folder.file("none.obj"), missing, 4).error,
              "cannot open " + folder.file("none.obj") + ": No such file or directory");
    FileBytes folderBytes;
    // A folder can be opened for reading and fails only at the read itself, hence "cannot read"
    // where the missing file gave "cannot open".
    EXPECT_EQ(readWholeFile(folder.path().string(), folderBytes, 4).error,
              "cannot read " + folder.path().string() + ": Is a directory");
}

} // namespace
} // namespace kalvex
