/*
 * Checks how parseObj turns OBJ text into number tables, faces, groups and materials, and how
 * readObj does so from disk with the library beside the file. Most cases use the parse helper,
 * whose loader either hands library text to parseMtl or adds a warning. Later tests repeat the
 * reading with small chunks and several threads, where the model must equal that of a single-piece
 * read, and with every prefix of a file, where stored indices must stay inside their tables.
 */
#include "formats/mtl_reader.h"
#include "formats/obj_reader.h"
#include "formats/text_scan.h"

#include <gtest/gtest.h>
#include <random>

namespace kalvex {
namespace {

using Indices = std::vector<int32_t>;

struct Parsed {
    CModel model;
    FileResult result;
};

// Parses OBJ text; `mtl` stands in for the library file, if any.
Parsed parse(std::string_view obj, std::string mtl = {}) {
    Parsed parsed;
    // The loader holds mtl by reference, which works because both live until parse returns and
    // parseObj runs in between.
    MtlLoader loader = [&mtl](CModel& model, const std::string& libName,
                              std::vector<std::string>& warnings) {
        // Empty text stands for a library that cannot be opened, so this helper cannot express one
        // that exists but is empty.
        if (mtl.empty())
            warnings.push_back("cannot open " + libName);
        else
            parseMtl(model, mtl);
    };
    parsed.result = parseObj(parsed.model, obj, "t.obj", loader);
    return parsed;
}

std::vector<std::string> groupNames(const CModel& model) {
    std::vector<std::string> names;
    for (const auto& group : model.groups)
        names.push_back(group->name);
    return names;
}

std::vector<std::string> materialNames(const CModel& model) {
    std::vector<std::string> names;
    for (const Material& material : model.materials)
        names.push_back(material.name);
    return names;
}

const char* const kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST(ReadObj, NoGroupOrMaterialLinesGiveNoName) {
    Parsed p = parse(std::string(kSquare) + "f 1 2 3\nf 1 3 4\n");
    ASSERT_TRUE(p.result.ok) << p.result.error;
    EXPECT_EQ(groupNames(p.model), std::vector<std::string>{"(NoName)"});
    // Without g or usemtl lines both faces share one group and one default-coloured material, each
    // created under the reserved name.
    EXPECT_EQ(p.model.groups[0]->faceIndices, (Indices{0, 1}));
    EXPECT_EQ(materialNames(p.model), std::vector<std::string>{"(NoName)"});
    ASSERT_EQ(p.model.faces.size(), 2u);
    EXPECT_EQ(p.model.faces[1].materialIndex, 0);
    EXPECT_EQ(p.model.materials[0], Material{.name = "(NoName)"});
    EXPECT_TRUE(p.result.warnings.empty());
    EXPECT_EQ(p.model.mtlLib, "");
}

TEST(ReadObj, FacesBeforeTheFirstGroupGoToNoNameAfterTheNamedGroups) {
    Parsed p = parse(std::string(kSquare) + "f 1 2 3\ng head\nusemtl skin\nf 1 3 4\n"
                                            "g neck\nf 2 3 4\ng head\nf 1 2 4\n");
    ASSERT_TRUE(p.result.ok);
    // The second "g head" reopens the existing group instead of adding another, and the catch-all
    // comes last although its face was read first.
    EXPECT_EQ(groupNames(p.model), (std::vector<std::string>{"head", "neck", "(NoName)"}));
    EXPECT_EQ(p.model.groups[0]->faceIndices, (Indices{1, 3})); // both "head" blocks
    EXPECT_EQ(p.model.groups[1]->faceIndices, (Indices{2}));
    EXPECT_EQ(p.model.groups[2]->faceIndices, (Indices{0}));
    // The first face came before any usemtl: "(NoName)" is appended after "skin".
    EXPECT_EQ(materialNames(p.model), (std::vector<std::string>{"skin", "(NoName)"}));
    EXPECT_EQ(p.model.faces[0].materialIndex, 1);
    EXPECT_EQ(p.model.faces[1].materialIndex, 0);
    EXPECT_EQ(p.model.faces[3].materialIndex, 0); // the material stays across groups
}

// One f line and the zero-based indices expected from it; an empty list means that the face stores
// no indices of that kind.
struct FaceCase {
    const char* line;
    Indices positions, texCoords, normals;
};

class FaceLine : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FaceLine, StoresTheTokensInTheShapeOfTheFirst) {
    const FaceCase& c = GetParam();
    // There are four texture coordinates but three normals, so -1 means index 3 in one table and 2
    // in the other.
    std::string text = std::string(kSquare) +
                       "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                       "vn 0 1 0\nvn 1 0 0\n" +
                       c.line + "\n";
    Parsed p = parse(text);
    ASSERT_TRUE(p.result.ok);
    ASSERT_EQ(p.model.faces.size(), 1u) << c.line;
    const Face& face = p.model.faces[0];
    EXPECT_EQ(face.positionIndices, c.positions) << c.line;
    EXPECT_EQ(face.texCoordIndices, c.texCoords) << c.line;
    EXPECT_EQ(face.normalIndices, c.normals) << c.line;
    EXPECT_EQ(face.cornerCount, static_cast<int32_t>(c.positions.size()));
}

// The first token decides whether texture coordinates and normals are stored. A later token is
// read part by part until one fails, and the parts not reached repeat the corner before: in "f
// 2/2/2 3 4/4/3" the token 3 moves the position to 2 but leaves the other two at 1. In "f 1//1
// 2/2/2 3//3" the middle token gives its position, then fails to match "//", so the normal stays
// 0. Faces with one or two corners are kept, and "fo" counts as "f".
INSTANTIATE_TEST_SUITE_P(
    Shapes, FaceLine,
    ::testing::Values(FaceCase{"f 1 2 3 4", {0, 1, 2, 3}, {}, {}},
                      FaceCase{"f -4 -3 -2", {0, 1, 2}, {}, {}},
                      FaceCase{"f 1/2/3 2/3/1 3/4/2", {0, 1, 2}, {1, 2, 3}, {2, 0, 1}},
                      FaceCase{"f 1//3 2//1 3//-1", {0, 1, 2}, {}, {2, 0, 2}},
                      FaceCase{"f 1/2 2/3 3/4", {0, 1, 2}, {1, 2, 3}, {}},
                      FaceCase{"f 1/-1 2/-2 3/-3", {0, 1, 2}, {3, 2, 1}, {}},
                      // A token that does not parse fully keeps the previous token's values.
                      FaceCase{"f 1/1/1 2/x/2 3/3/3", {0, 1, 2}, {0, 0, 2}, {0, 0, 2}},
                      FaceCase{"f 2/2/2 3 4/4/3", {1, 2, 3}, {1, 1, 3}, {1, 1, 2}},
                      FaceCase{"f 1//1 2/2/2 3//3", {0, 1, 2}, {}, {0, 0, 2}},
                      // The first token fixes the shape: later extra parts are not read.
                      FaceCase{"f 1 2/2/2 3//3", {0, 1, 2}, {}, {}},
                      FaceCase{"f 1/2/3/4 2/3/1", {0, 1}, {1, 2}, {2, 0}},
                      FaceCase{"f 1,2\t3 ,4", {0, 1, 2, 3}, {}, {}}, FaceCase{"f 1", {0}, {}, {}},
                      FaceCase{"f 1 2", {0, 1}, {}, {}}, FaceCase{"fo 1 2 3", {0, 1, 2}, {}, {}}));

TEST(ReadObj, NegativeIndicesCountFromTheEntriesReadSoFar) {
    // The same -3 is resolved against the table size at its own line: 3 - 3 = 0 for the first face
    // and 4 - 3 = 1 for the second.
    Parsed p = parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\nv 5 5 5\nf -3 -2 -1\n");
    ASSERT_EQ(p.model.faces.size(), 2u);
    EXPECT_EQ(p.model.faces[0].positionIndices, (Indices{0, 1, 2}));
    EXPECT_EQ(p.model.faces[1].positionIndices, (Indices{1, 2, 3}));
}

TEST(ReadObj, NumberRecordsTakeUpToThreeValues) {
    Parsed p = parse("v 1.5 -2 3e1 9\nv 1\nv\nv 1 x 3\nvt 0.5 0.25\nvt\nvn 0 0 1\nvn 1,2,3\n");
    ASSERT_TRUE(p.result.ok);
    // Values that are missing or follow an unreadable one stay 0, so "v 1 x 3" gives {1, 0, 0} and
    // the fourth number of the first line is dropped. A record without numbers still adds an
    // entry; skipping it would shift the indices of all later ones.
    EXPECT_EQ(p.model.positions, (std::vector<Vector3>{{1.5f, -2, 30}, {1, 0, 0}, {}, {1, 0, 0}}));
    EXPECT_EQ(p.model.texCoords, (std::vector<Vector3>{{0.5f, 0.25f, 0}, {}}));
    // Commas end the token but "%f %f %f" stops at them.
    EXPECT_EQ(p.model.normals, (std::vector<Vector3>{{0, 0, 1}, {1, 0, 0}}));
}

TEST(ReadObj, FacesWithIndicesOutsideTheirTablesAreLeftOut) {
    Parsed p = parse(std::string(kSquare) +
                     "f 1 2 3\nf 1 2 5\nf 0 1 2\nf x y z\nf -5 1 2\nf 1/1 2/1 3/1\nf 2 3 4\n");
    ASSERT_TRUE(p.result.ok);
    ASSERT_EQ(p.model.faces.size(), 2u);
    EXPECT_EQ(p.model.faces[1].positionIndices, (Indices{1, 2, 3}));
    // Groups number the stored faces, not the f lines, so the faces left out leave no gaps.
    EXPECT_EQ(p.model.groups[0]->faceIndices, (Indices{0, 1}));
    ASSERT_EQ(p.result.warnings.size(), 1u);
    EXPECT_EQ(p.result.warnings[0],
              "t.obj:6: 5 faces left out: an index lies outside the table read so far (the "
              "first on this line)");
}

// The C library would wrap these into the tables (4294967297 and -4294967295 to 1).
TEST(ReadObj, IndicesBeyondThe32BitRangeAreOutsideTheirTables) {
    // 2147483648 is one above the largest signed 32-bit value, 8589934593 is 2 * 2^32 + 1, and the
    // last number does not fit in 64 bits either. The range must therefore be checked before a
    // value is narrowed.
    const std::string lines[] = {"f 4294967297 2 3",          "f 1 2 2147483648",
                                 "f -4294967295 2 3",         "f 1/4294967297 2/1 3/1",
                                 "f 1//8589934593 2//1 3//1", "f 99999999999999999999999 2 3"};
    for (const std::string& line : lines) {
        Parsed p = parse(std::string(kSquare) + "vt 0 0\nvn 0 0 1\n" + line + "\nf 1 2 3\n");
        ASSERT_TRUE(p.result.ok) << line;
        ASSERT_EQ(p.model.faces.size(), 1u) << line;
        ASSERT_EQ(p.result.warnings.size(), 1u) << line;
        EXPECT_EQ(p.result.warnings[0], "t.obj:7: 1 face left out: an index lies outside the "
                                        "table read so far (the first on this line)")
            << line;
    }
    // Long spellings of small numbers stay what they are.
    Parsed p = parse(std::string(kSquare) + "f 0000000001 +0000000002 -00000000002\n");
    // The streamed part is evaluated only when the check fails, so warnings[0] is not touched
    // while the list is empty.
    ASSERT_TRUE(p.result.warnings.empty()) << p.result.warnings[0];
    ASSERT_EQ(p.model.faces.size(), 1u);
    // Leading zeros and a plus sign do not count against the range; -2 with four positions gives 4
    // - 2 = 2.
    EXPECT_EQ(p.model.faces[0].positionIndices, (Indices{0, 1, 2}));
}

TEST(ReadObj, LeftOutFacesCreateNoGroupOrMaterial) {
    // With a single position "f 1 2 3" points outside the table. "(NoName)" comes into being for a
    // face that is stored, so a face left out must not add it.
    Parsed p = parse("v 0 0 0\nf 1 2 3\nf\nf  \t\n");
    ASSERT_TRUE(p.result.ok);
    EXPECT_TRUE(p.model.faces.empty());
    EXPECT_TRUE(p.model.groups.empty());
    EXPECT_TRUE(p.model.materials.empty());
    EXPECT_EQ(p.result.warnings.size(), 1u); // only the bad index, not the bare f lines
}

TEST(ReadObj, NamesAreTheRestOfTheLine) {
    // One separator ends the keyword and the rest is the name, so the second space after usemtl is
    // kept, as are inner spaces and commas, while the CR is dropped. A bare g or usemtl switches
    // to "(NoName)", which gives the second face material 1.
    Parsed p = parse(std::string(kSquare) +
                     "g body part\r\nusemtl  two words, a comma\r\nf 1 2 3\r\ng\r\nusemtl\r\nf 1 "
                     "3 4\r\n");
    ASSERT_TRUE(p.result.ok);
    EXPECT_EQ(groupNames(p.model), (std::vector<std::string>{"body part", "(NoName)"}));
    EXPECT_EQ(materialNames(p.model),
              (std::vector<std::string>{" two words, a comma", "(NoName)"}));
    EXPECT_EQ(p.model.faces[1].materialIndex, 1);
}

TEST(ReadObj, StatementsAreRecognisedByTheirFirstCharacter) {
    // "usemap" acts as usemtl, "group" as g, and "mg lib two.mtl" as a library line whose name
    // starts after the first space. The o, s, l, p and # lines add nothing.
    Parsed p = parse(std::string(kSquare) + "mtllib first.mtl\nusemap red\nf 1 2 3\n"
                                            "mg lib two.mtl\ngroup g2\nf 1 3 4\n"
                                            "o object\ns 1\nl 1 2\np 1\n# f 1 2 3\n");
    ASSERT_TRUE(p.result.ok);
    EXPECT_EQ(p.model.mtlLib, "lib two.mtl"); // the last library line wins
    EXPECT_EQ(materialNames(p.model), std::vector<std::string>{"red"});
    EXPECT_EQ(groupNames(p.model), (std::vector<std::string>{"g2", "(NoName)"}));
    EXPECT_EQ(p.model.faces.size(), 2u);
    // The loader adds a warning per call, so one warning for two library lines means that it ran
    // once, with the last name.
    ASSERT_EQ(p.result.warnings.size(), 1u); // the library was not found
    EXPECT_EQ(p.result.warnings[0], "cannot open lib two.mtl");
}

TEST(ReadObj, VpFailsNamingTheLine) {
    Parsed p = parse(std::string(kSquare) + "f 1 2 3\nvp 0.5 0.5\nf 1 3 4\n");
    EXPECT_FALSE(p.result.ok);
    EXPECT_EQ(p.result.error, "t.obj:6: unsupported statement \"vp\"");
    Parsed other = parse("vx 1 2 3\n");
    EXPECT_EQ(other.result.error, "t.obj:1: unsupported statement \"vx\"");
}

TEST(ReadObj, LongLinesAreReadWhole) {
    std::string name(300, 'n');
    std::string face = "f";
    // The corners cycle through the indices 1 to 4, so all 120 are valid and a cut line would show
    // up as a lower corner count.
    for (int i = 0; i < 120; ++i) {
        face += ' ';
        face += std::to_string(i % 4 + 1);
    }
    Parsed p = parse(std::string(kSquare) + "g " + name + "\n" + face + "\n");
    ASSERT_TRUE(p.result.ok);
    EXPECT_EQ(groupNames(p.model), std::vector<std::string>{name});
    ASSERT_EQ(p.model.faces.size(), 1u);
    EXPECT_EQ(p.model.faces[0].cornerCount, 120);
}

TEST(ReadObj, BackslashDoesNotJoinLines) {
    // The continuation "3 4" becomes a line of its own and adds neither corners nor a face.
    Parsed p = parse(std::string(kSquare) + "f 1 2 \\\n3 4\nf 1 2 3\n");
    ASSERT_EQ(p.model.faces.size(), 2u);
    // "\" parses as no number and keeps the previous token's value.
    EXPECT_EQ(p.model.faces[0].positionIndices, (Indices{0, 1, 1}));
    EXPECT_EQ(p.model.faces[0].cornerCount, 3);
}

TEST(ReadObj, TheLibraryColoursTheMaterialsBeforeFacesAreRead) {
    // The mtllib line comes first, yet "red" gets its colours: the library has to be applied after
    // the usemtl names are collected, or its definition would find no match and go to the
    // catch-all. The unused definition then adds "(NoName)" behind "red".
    Parsed p = parse(std::string("mtllib m.mtl\n") + kSquare + "usemtl red\nf 1 2 3\n",
                     "newmtl red\nKd 1 0 0\nNs 500\nnewmtl unused\nKd 0 0 1\n");
    ASSERT_TRUE(p.result.ok);
    EXPECT_TRUE(p.result.warnings.empty());
    EXPECT_EQ(materialNames(p.model), (std::vector<std::string>{"red", "(NoName)"}));
    EXPECT_EQ(p.model.materials[0].diffuse[0], 1.0f);
    EXPECT_EQ(p.model.materials[0].shininess, 64.0f);
    EXPECT_EQ(p.model.materials[1].diffuse[2], 1.0f);
}

TEST(ReadObj, NoNameFromTheLibraryCountsAsAMaterial) {
    // No usemtl: the library's unused definition made "(NoName)", which the faces then use.
    Parsed p =
        parse(std::string("mtllib m.mtl\n") + kSquare + "f 1 2 3\n", "newmtl other\nKd 0 1 0\n");
    // The entry is found again by name, so the face takes over its green diffuse instead of a
    // second, default-coloured entry.
    EXPECT_EQ(materialNames(p.model), std::vector<std::string>{"(NoName)"});
    EXPECT_EQ(p.model.faces[0].materialIndex, 0);
    EXPECT_EQ(p.model.materials[0].diffuse[1], 1.0f);
}

TEST(ReadObj, EmptyAndCommentOnlyTextGiveAnEmptyModel) {
    // The last text holds nothing but separators, which leave no statement on the line.
    for (const char* text : {"", "\n\n", "# only\r\n", " , \t\n"}) {
        Parsed p = parse(text);
        EXPECT_TRUE(p.result.ok);
        EXPECT_TRUE(p.model.positions.empty() && p.model.faces.empty() && p.model.groups.empty());
    }
}

TEST(ReadObj, ReadsAFileWithItsLibraryFromItsFolder) {
    CModel model;
    std::string path = std::string(KALVEX_TEST_DATA) + "/with_library.obj";
    FileResult result = readObj(model, path);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.warnings.empty());
    // The model's name drops the folder, while mtlLib keeps the relative path as the OBJ gives it;
    // that path is resolved from the OBJ's folder.
    EXPECT_EQ(model.name, "with_library.obj");
    EXPECT_EQ(model.mtlLib, "libs/colours.mtl");
    ASSERT_EQ(materialNames(model), (std::vector<std::string>{"blue", "green"}));
    EXPECT_EQ(model.materials[0].diffuse[2], 1.0f);
    EXPECT_EQ(model.materials[1].ambient[1], 0.5f);
    EXPECT_EQ(model.faces.size(), 2u);
}

TEST(ReadObj, AMissingLibraryIsAWarning) {
    CModel model;
    std::string path = std::string(KALVEX_TEST_DATA) + "/missing_library.obj";
    FileResult result = readObj(model, path);
    // A library that cannot be opened does not fail the read: ok stays true, and mtlLib still
    // holds the name from the file.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(model.mtlLib, "nowhere.mtl");
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0], "cannot open " + std::string(KALVEX_TEST_DATA) +
                                      "/nowhere.mtl: No such file or directory (the materials "
                                      "keep their default colours)");
}

TEST(ReadObj, AMissingFileLeavesTheModelUntouched) {
    CModel model;
    FileResult result = readObj(model, "/nonexistent/x.obj");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "cannot open /nonexistent/x.obj: No such file or directory");
    EXPECT_TRUE(model.name.empty());
}

TEST(ReadObj, ReadsTheExamples) {
    CModel head, smile;
    ASSERT_TRUE(readObj(head, std::string(KALVEX_EXAMPLES) + "/head.obj").ok);
    ASSERT_TRUE(readObj(smile, std::string(KALVEX_EXAMPLES) + "/head_smile.obj").ok);
    EXPECT_GT(head.positions.size(), 0u);
    EXPECT_EQ(head.positions.size(), smile.positions.size());
    EXPECT_GT(head.faces.size(), 0u);
    EXPECT_EQ(head.mtlLib, "head.mtl");
    // The cast turns a negative index into a huge number, so this one comparison covers both ends
    // of the range.
    for (const Face& face : head.faces)
        for (int32_t index : face.positionIndices)
            EXPECT_LT(static_cast<size_t>(index), head.positions.size());
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

// Compares everything the reader fills, groups through their contents.
void expectSameModel(const CModel& a, const CModel& b, const std::string& what) {
    // The name is not compared, because parseObj leaves it alone.
    EXPECT_EQ(a.mtlLib, b.mtlLib) << what;
    EXPECT_EQ(a.positions, b.positions) << what;
    EXPECT_EQ(a.normals, b.normals) << what;
    EXPECT_EQ(a.texCoords, b.texCoords) << what;
    EXPECT_EQ(a.faces, b.faces) << what;
    EXPECT_EQ(a.materials, b.materials) << what;
    // A failed ASSERT returns from this helper, so the loop never indexes past the shorter list;
    // the calling test itself carries on.
    ASSERT_EQ(a.groups.size(), b.groups.size()) << what;
    // Groups are held through pointers, so they are dereferenced here; the pointers of two equal
    // models would differ.
    for (size_t g = 0; g < a.groups.size(); ++g)
        EXPECT_EQ(*a.groups[g], *b.groups[g]) << what;
}

// Texts that exercise what crosses a chunk border: negative indices, the current group and
// material, "(NoName)" made late, left-out faces, bare lines, CR LF and a last line without end.
std::vector<std::string> borderTexts() {
    // The first text opens with a face whose positions follow only later. It must be left out even
    // when another chunk has already read them, because the table is empty at that line.
    std::vector<std::string> texts = {
        "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl m\ng a\nf -1 -2 -3\nf 9 9 9\n"
        "g\nf 1 2 3\nusemtl\nvt 1 2\nf 1/1 2/1 3/-1\nmtllib x.mtl\ng a\nf 3 2 1",
        "v 1 2 3\r\nv 4 5 6\r\nvn 0 0 1\r\n\r\nf 1//1 2//1 1//1\r\nusemap q\r\nf\r\n"
        "g  spaced name \r\nf -2//-1 -1//1 1//1\r\n",
        "g only\ng only\nv 0 0 0\nf 1 1 1\nusemtl z\nusemtl y\nf 1 1 1 1 1\nusemtl z\nf 1\n",
    };
    std::string generated;
    // The seed is fixed and the standard defines this generator's output, so each run tests the
    // same text.
    std::mt19937 random(99);
    // Whether a face here is valid depends on what came before it: "f 5 6 7 8" needs eight
    // positions, and the negative indices need at least one or two entries.
    const char* lines[] = {"v 1 2 3\n",
                           "vt 0.5 0.5\n",
                           "vn 0 1 0\n",
                           "f 1 2 3\n",
                           "f -1/-1/-1 -2/-1/-1 -1/-1/-1\n",
                           "f 1//1 -1//-1\n",
                           "g one\n",
                           "g two\n",
                           "g\n",
                           "usemtl red\n",
                           "usemtl blue\n",
                           "usemtl\n",
                           "f 0 0 0\n",
                           "f\n",
                           "# comment\n",
                           "\n",
                           "f 5 6 7 8\n"};
    for (int i = 0; i < 400; ++i)
        generated += lines[random() % std::size(lines)];
    texts.push_back(generated);
    return texts;
}

TEST(ReadObj, ChunkedReadingGivesTheSameModel) {
    // "red" matches a used material while "other" goes to the catch-all, so the place of
    // "(NoName)" in the list is compared as well.
    MtlLoader library = [](CModel& model, const std::string&, std::vector<std::string>&) {
        parseMtl(model, "newmtl red\nKd 1 0 0\nnewmtl other\nKa 0 1 0\n");
    };
    for (const std::string& text : borderTexts()) {
        CModel whole;
        // One thread and a chunk larger than the text give the single-piece read that serves as
        // the reference.
        FileResult expected = parseObj(whole, text, "t.obj", library, {1, text.size() + 1});
        ASSERT_TRUE(expected.ok);
        for (int threads : {1, 3})
            for (size_t chunkBytes : {1, 2, 5, 13, 64, 1000}) {
                // The smallest sizes put borders inside lines, even between CR and LF, and each
                // line must still be read as a whole. The shorter texts fit into one chunk of 1000
                // bytes.
                CModel cut;
                FileResult result = parseObj(cut, text, "t.obj", library, {threads, chunkBytes});
                std::string what = "threads " + std::to_string(threads) + ", chunks of " +
                                   std::to_string(chunkBytes);
                // The warnings contain line numbers, so the line counts of the chunks have to add
                // up across borders.
                EXPECT_EQ(result.warnings, expected.warnings) << what;
                expectSameModel(whole, cut, what);
            }
    }
}

// Faces join by two roads: side by side when every f line stored a face, one by one when some
// did not. A bare f line at the end stores nothing, so both roads must give the same model.
TEST(ReadObj, BothWaysOfJoiningFacesAgree) {
    MtlLoader library = [](CModel& model, const std::string&, std::vector<std::string>&) {
        parseMtl(model, "newmtl red\nKd 1 0 0\n");
    };
    // In the first text group "a" is left and reopened, so it must collect faces 1 and 3 from
    // separate stretches. The other two begin with a face that lacks a group or a material of its
    // own.
    const std::string texts[] = {
        std::string(kSquare) + "f 1 2 3\ng a\nf 2 3 4\nusemtl red\ng b\nf 1 2 3\ng a\nf 4 3 2\n"
                               "g\nf 1 1 1\nusemtl\nf 2 2 2\n",
        std::string(kSquare) + "usemtl red\nf 1 2 3\nf 1 2 4\n",
        std::string(kSquare) + "g x\nf 1 2 3\nusemtl red\nf 1 2 4\n",
    };
    for (const std::string& text : texts)
        for (size_t chunkBytes : {size_t{3}, size_t{20}, size_t{1000}}) {
            // Both reads use the same threads and chunk size, so the added bare f line is the only
            // difference between them.
            CModel whole, holed;
            ASSERT_TRUE(parseObj(whole, text, "t.obj", library, {3, chunkBytes}).ok);
            ASSERT_TRUE(parseObj(holed, text + "f\n", "t.obj", library, {3, chunkBytes}).ok);
            expectSameModel(whole, holed, text);
        }
}

TEST(ReadObj, ChunkedReadingNamesTheSameLines) {
    std::string text = std::string(kSquare) + "f 1 2 3\nf 1 2 9\ng x\nf 0 0 0\nvp 1 1\nvp 2\n";
    for (size_t chunkBytes : {1, 7, 100}) {
        CModel model;
        FileResult result = parseObj(model, text, "t.obj", nullptr, {2, chunkBytes});
        EXPECT_EQ(result.error, "t.obj:9: unsupported statement \"vp\"");
        CModel other;
        // Cutting the text at the first vp lets the read succeed, so the warning about the two
        // faces can be checked.
        FileResult dropped =
            parseObj(other, text.substr(0, text.find("vp")), "t.obj", nullptr, {2, chunkBytes});
        ASSERT_EQ(dropped.warnings.size(), 1u);
        // With start position 0, rfind can match only at the beginning, which makes this a prefix
        // test.
        EXPECT_EQ(dropped.warnings[0].rfind("t.obj:6: 2 faces left out", 0), 0u);
    }
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

TEST(ReadObj, AModelThatWasNotEmptyIsFilledAfresh) {
    Parsed first = parse(std::string(kSquare) + "g a\nf 1 2 3\n");
    first.model.name = "kept.obj";
    FileResult again = parseObj(first.model, "v 1 1 1\nf 1 1 1\n", "t.obj", nullptr);
    ASSERT_TRUE(again.ok);
    // All that comes from the text is replaced, including group "a" and the four old positions,
    // but the name set by the caller survives.
    EXPECT_EQ(first.model.name, "kept.obj");
    EXPECT_EQ(first.model.positions, (std::vector<Vector3>{{1, 1, 1}}));
    EXPECT_EQ(groupNames(first.model), std::vector<std::string>{"(NoName)"});
    ASSERT_EQ(first.model.faces.size(), 1u);
    EXPECT_EQ(first.model.faces[0].positionIndices, (Indices{0, 0, 0}));
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

// An empty list passes, which faces without texture coordinates or normals rely on.
bool allInside(const std::vector<int32_t>& indices, size_t size) {
    for (int32_t index : indices)
        if (index < 0 || static_cast<size_t>(index) >= size)
            return false;
    return true;
}

// Every prefix of a file, as a file cut short would be: faces always lie inside their tables and
// each belongs to one group.
TEST(ReadObj, EveryPrefixGivesASoundModel) {
    std::string text;
    ASSERT_TRUE(readWholeFile(std::string(KALVEX_TEST_DATA) + "/round_trip.obj", text).ok);
    // The range includes both ends: the empty text and the whole file.
    for (size_t length = 0; length <= text.size(); ++length) {
        CModel model;
        // The view has no terminator at its end; the rest of the file follows directly. A number
        // scan that ran past the end would pick up digits outside the prefix.
        std::string_view prefix(text.data(), length);
        ASSERT_TRUE(parseObj(model, prefix, "t.obj", nullptr, {2, 16}).ok) << length;
        size_t owned = 0;
        for (const auto& group : model.groups)
            owned += group->faceIndices.size();
        // A face that no group lists, or that is listed twice, makes this sum differ from the face
        // count.
        ASSERT_EQ(owned, model.faces.size()) << length;
        for (const Face& face : model.faces) {
            ASSERT_TRUE(allInside(face.positionIndices, model.positions.size())) << length;
            ASSERT_TRUE(allInside(face.texCoordIndices, model.texCoords.size())) << length;
            ASSERT_TRUE(allInside(face.normalIndices, model.normals.size())) << length;
            ASSERT_GE(face.materialIndex, 0);
            ASSERT_LT(static_cast<size_t>(face.materialIndex), model.materials.size());
        }
    }
}

} // namespace
} // namespace kalvex
