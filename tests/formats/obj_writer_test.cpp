/*
 * Holds the OBJ writer to exact text. appendFixed6 is compared with the C library's %f on chosen
 * and random floats, and small models built by hand go through objText, whose result is compared
 * as a string. Most of these models start as triangleModel() and are changed in place, so face 0,
 * material 0 and group 0 are common ground. Two tests use real files: a model written by writeObj
 * must come back through readObj, and a save that fails must leave the earlier file as it was.
 */
#include "base/fixed_text.h"
#include "formats/mtl_reader.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"
#include "formats/text_scan.h"
#include "support/scratch.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace kalvex {
namespace {

// The longest finite output is that of the lowest float: a sign, 39 digits, a point and six
// decimals make 47 characters, so 128 cut nothing off.
std::string printfFixed6(float value) {
    char text[128];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

std::string ourFixed6(float value) {
    std::string out;
    appendFixed6(out, value);
    return out;
}

TEST(Fixed6, MatchesPrintfOnTrickyValues) {
    // The ties come in both directions: 0.0078125 is 2^-7 and goes down to 0.007812, while
    // 0.0234375 is three times that and goes up to 0.023438. Rounding halves always up or always
    // down would fail on one of them.
    const float cases[] = {0.0f,
                           -0.0f,
                           1.0f,
                           -1.0f,
                           0.5f,
                           0.0000005f,
                           -0.0000005f,
                           0.0000015f,
                           0.0078125f, // a tie at the seventh decimal: printf rounds to even
                           0.0234375f,
                           -0.0078125f,
                           1.0e-7f,
                           -1.0e-7f,
                           0.1f,
                           0.3f,
                           123456.789f,
                           16777216.0f,
                           16777215.5f,
                           8.99e12f,
                           9.0e12f,
                           9.1e12f,
                           1.0e20f,
                           -3.4028235e38f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::quiet_NaN()};
    // Texts are compared, not numbers: NaN never equals itself and -0 equals 0, so comparing
    // floats would fail on the one and miss a lost sign on the other.
    for (float value : cases)
        EXPECT_EQ(ourFixed6(value), printfFixed6(value)) << "value " << value;
}

TEST(Fixed6, MatchesPrintfOnRandomFloats) {
    // The fixed seed gives the same sequence on each run, so a failing value can be reproduced.
    std::mt19937 random(4242);
    for (int round = 0; round < 200000; ++round) {
        // Raw bits rather than a numeric range, so that denormals, infinities and NaNs turn up as
        // well.
        uint32_t bits = static_cast<uint32_t>(random());
        // The mask keeps sign and mantissa and replaces the exponent field by 100 to 159, which is
        // 2^-27 to 2^32 after the bias of 127. A remainder of 27, for example, gives field 127 and
        // a magnitude from 1 up to 2.
        if (round % 2) // keep half of them in the usual range of coordinates
            bits = (bits & 0x807FFFFFu) | ((100u + bits % 60u) << 23);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // ASSERT stops at the first mismatch; a systematic error would otherwise print up to
        // 200000 failures.
        ASSERT_EQ(ourFixed6(value), printfFixed6(value)) << "bits " << std::hex << bits;
    }
}

// One face per entry: its position indices and material; all in one group unless told.
CModel triangleModel() {
    CModel model;
    model.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    Face face;
    face.positionIndices = {0, 1, 2};
    face.cornerCount = 3;
    // The first material added gets index 0; a test that adds another one afterwards can address
    // it as 1.
    face.materialIndex = model.findOrAddMaterial(kNoName);
    model.faces.push_back(face);
    // Faces reach the text through the index list of their group, so a test that adds faces must
    // extend this list too.
    model.findOrAddGroup(kNoName)->faceIndices = {0};
    return model;
}

TEST(WriteObj, OneTriangle) {
    // Indices are stored from 0 and written from 1: the face 0 1 2 becomes "f 1 2 3". The count
    // lines keep their plural even for one element.
    EXPECT_EQ(objText(triangleModel()), "#Created by Kalvex\n"
                                        "\n"
                                        "v 0.000000 0.000000 0.000000\n"
                                        "v 1.000000 0.000000 0.000000\n"
                                        "v 0.000000 1.000000 0.000000\n"
                                        "# 3 vertices\n"
                                        "\n"
                                        "g (NoName)\n"
                                        "usemtl (NoName)\n"
                                        "f 1 2 3\n"
                                        "# 1 elements\n");
}

// Lines are made in a small buffer: a face longer than it is written whole, between short ones.
TEST(WriteObj, AFaceOfThousandsOfCornersIsWrittenWhole) {
    CModel model = triangleModel();
    Face ring;
    std::string expected = "f";
    for (int32_t k = 0; k < 6000; ++k) {
        // Corners cycle through the three positions, so each takes two characters (" 1", " 2", "
        // 3") and the whole line has 12001 with its "f".
        ring.positionIndices.push_back(k % 3);
        expected += ' ';
        expected += static_cast<char>('1' + k % 3);
    }
    // cornerCount is a field of its own and does not follow from the size of positionIndices, so
    // it has to be set along with it.
    ring.cornerCount = 6000;
    ring.materialIndex = model.faces[0].materialIndex;
    model.faces.push_back(ring);
    model.faces.push_back(model.faces[0]);
    model.groups[0]->faceIndices = {0, 1, 2};
    // All three faces share one material, so no usemtl line may come between them. The newline in
    // front ties the match to the start of a line.
    std::string lines = "\nf 1 2 3\n";
    lines += expected;
    lines += "\nf 1 2 3\n# 3 elements\n";
    EXPECT_NE(objText(model).find(lines), std::string::npos);
}

TEST(WriteObj, EmptyModelStillWritesTheVertexBlock) {
    CModel model;
    model.mtlLib = "lib name.mtl";
    EXPECT_EQ(objText(model), "#Created by Kalvex\n\nmtllib lib name.mtl\n\n# 0 vertices\n\n");
}

TEST(WriteObj, UsemtlWhereTheMaterialChangesAndPerGroup) {
    // The materials run 0, 1, 0 in the first group and 0 in the second. A usemtl is expected at
    // each change and again at the start of "second", although the material is the same as that of
    // the face before it. A group without faces gets none.
    CModel model = triangleModel();
    model.findOrAddMaterial("other");
    model.faces.resize(4, model.faces[0]);
    model.faces[1].materialIndex = 1;
    model.groups[0]->faceIndices = {0, 1, 2};
    model.findOrAddGroup("second")->faceIndices = {3};
    model.findOrAddGroup("empty");
    std::string text = objText(model);
    // Cuts off the header and vertex block, so that the rest can be compared whole.
    std::string faces = text.substr(text.find("g (NoName)"));
    EXPECT_EQ(faces, "g (NoName)\nusemtl (NoName)\nf 1 2 3\nusemtl other\nf 1 2 3\n"
                     "usemtl (NoName)\nf 1 2 3\n# 3 elements\n"
                     "g second\nusemtl (NoName)\nf 1 2 3\n# 1 elements\n"
                     "g empty\n# 0 elements\n");
}

TEST(WriteObj, ItemShapesFollowTheModelsTables) {
    CModel model = triangleModel();
    // The third component must not appear in the text: a vt line has two numbers.
    model.texCoords = {{0.5f, 0.25f, 0.75f}};
    model.faces[0].texCoordIndices = {0, 0, 0};
    std::string text = objText(model);
    EXPECT_NE(text.find("vt 0.500000 0.250000\n# 1 texture vertices\n\n"), std::string::npos);
    EXPECT_NE(text.find("f 1/1 2/1 3/1\n"), std::string::npos);

    model.normals = {{0, 0, 1}, {0, 1, 0}};
    // Differs from the position order on purpose, so that a writer that mixed up the two lists
    // would be noticed: 1, 0, 1 must come out as 2, 1, 2.
    model.faces[0].normalIndices = {1, 0, 1};
    text = objText(model);
    EXPECT_NE(text.find("vn 0.000000 0.000000 1.000000\nvn 0.000000 1.000000 0.000000\n"
                        "# 2 normal vertices\n\n"),
              std::string::npos);
    EXPECT_NE(text.find("f 1/1/2 2/1/1 3/1/2\n"), std::string::npos);

    // The face keeps its texCoordIndices, but with an empty table there is nothing they could
    // refer to, so the middle field stays blank.
    model.texCoords.clear();
    EXPECT_NE(objText(model).find("f 1//2 2//1 3//2\n"), std::string::npos);
}

TEST(WriteObj, FacesLackingIndicesAreWrittenWithTheOnesTheyHave) {
    CModel model = triangleModel();
    model.texCoords = {{0, 0, 0}};
    model.normals = {{0, 0, 1}};
    // Both copies are taken from face 0, which has neither kind of index, so face 1 ends with
    // normals only and face 2 with texture coordinates only.
    model.faces.push_back(model.faces[0]);
    model.faces[1].normalIndices = {0, 0, 0};
    model.faces.push_back(model.faces[0]);
    model.faces[2].texCoordIndices = {0, 0, 0};
    // The closing count is the length of this list, so it says 4 although three faces are written.
    model.groups[0]->faceIndices = {0, 1, 2, 7}; // 7 does not exist and is not written
    std::string text = objText(model);
    std::string faces = text.substr(text.find("usemtl"));
    EXPECT_EQ(faces, "usemtl (NoName)\nf 1 2 3\nf 1//1 2//1 3//1\nf 1/1 2/1 3/1\n# 4 elements\n");
}

TEST(WriteObj, RoundTripKeepsTheModel) {
    CModel first;
    std::string source = std::string(KALVEX_TEST_DATA) + "/round_trip.obj";
    FileResult read = readObj(first, source);
    ASSERT_TRUE(read.ok) << read.error;
    // Guards against an empty or tiny fixture, with which the comparisons below would pass without
    // checking much.
    ASSERT_GT(first.faces.size(), 3u);

    test::ScratchFolder folder;
    std::string written = folder.file("copy.obj");
    ASSERT_TRUE(writeObj(first, written).ok);
    CModel second;
    FileResult reread = readObj(second, written);
    ASSERT_TRUE(reread.ok) << reread.error;
    EXPECT_EQ(second.name, "copy.obj");
    EXPECT_EQ(second.mtlLib, first.mtlLib);
    EXPECT_EQ(second.positions, first.positions); // the fixture's values have six decimals
    EXPECT_EQ(second.normals, first.normals);
    ASSERT_EQ(second.texCoords.size(), first.texCoords.size());
    // Compared by component because z is not written: it comes back as 0 whatever the first model
    // held.
    for (size_t i = 0; i < first.texCoords.size(); ++i) {
        EXPECT_EQ(second.texCoords[i].x, first.texCoords[i].x);
        EXPECT_EQ(second.texCoords[i].y, first.texCoords[i].y);
        EXPECT_EQ(second.texCoords[i].z, 0.0f);
    }
    // Sizes are asserted before the loops, which index both models with the same counter.
    ASSERT_EQ(second.groups.size(), first.groups.size());
    ASSERT_EQ(second.materials.size(), first.materials.size());
    for (size_t m = 0; m < first.materials.size(); ++m)
        EXPECT_EQ(second.materials[m].name, first.materials[m].name);
    // Faces come back group by group: compare them through the groups.
    for (size_t g = 0; g < first.groups.size(); ++g) {
        const Group& a = *first.groups[g];
        const Group& b = *second.groups[g];
        EXPECT_EQ(b.name, a.name);
        ASSERT_EQ(b.faceIndices.size(), a.faceIndices.size());
        for (size_t k = 0; k < a.faceIndices.size(); ++k) {
            const Face& fa = first.faces[static_cast<size_t>(a.faceIndices[k])];
            const Face& fb = second.faces[static_cast<size_t>(b.faceIndices[k])];
            EXPECT_EQ(fb.positionIndices, fa.positionIndices);
            EXPECT_EQ(fb.normalIndices, fa.normalIndices);
            EXPECT_EQ(fb.texCoordIndices, fa.texCoordIndices);
            EXPECT_EQ(fb.cornerCount, fa.cornerCount);
            // Materials are compared by name through each model's own table, so the test does not
            // depend on equal numbering.
            EXPECT_EQ(second.materials[static_cast<size_t>(fb.materialIndex)].name,
                      first.materials[static_cast<size_t>(fa.materialIndex)].name);
        }
    }
    // Writing the re-read model gives the same bytes again.
    EXPECT_EQ(objText(second), objText(first));
}

TEST(WriteObj, AFailedSaveLeavesTheOldFile) {
    test::ScratchFolder folder;
    FileResult missing = writeObj(triangleModel(), folder.file("none/out.obj"));
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find(folder.file("none/out.obj")), std::string::npos);

    const std::string target = folder.file("out.obj");
    ASSERT_TRUE(writeObj(triangleModel(), target).ok);
    const std::string before = test::slurp(target);
    CModel larger = triangleModel();
    // Each further vertex line takes at least 29 bytes, so the text grows to over 29000, far
    // beyond the limit set below of about 100 more than the old file.
    larger.positions.resize(1000);
    {
        // The braces end the limit's lifetime before the target is read back and the folder is
        // counted.
        test::FileSizeLimit limit(before.size() + 100);
        FileResult result = writeObj(larger, target);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(target), std::string::npos) << result.error;
    }
    EXPECT_EQ(test::slurp(target), before);
    EXPECT_EQ(folder.entryCount(), 1u); // no temporary left behind
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa". The patterns used here cannot overlap themselves.
size_t countOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A group long enough to be made in several pieces: the material state must cross them.
TEST(WriteObj, LongGroupsKeepTheMaterialAcrossPieces) {
    CModel model = triangleModel();
    model.findOrAddMaterial("other");
    const size_t faces = 200000;
    model.faces.resize(faces, model.faces[0]);
    std::vector<int32_t>& list = model.groups[0]->faceIndices;
    list.resize(faces);
    size_t changes = 0;
    for (size_t i = 0; i < faces; ++i) {
        list[i] = static_cast<int32_t>(i);
        // Faces 0 to 6 get material 0, 7 to 13 material 1, and so on. That makes 28572 runs for
        // 200000 faces, the last one cut short.
        model.faces[i].materialIndex = (i / 7) % 2 == 0 ? 0 : 1; // runs of 7 faces
        if (i > 0 && model.faces[i].materialIndex != model.faces[i - 1].materialIndex)
            ++changes;
    }
    std::string text = objText(model);
    // One more than the changes, for the usemtl that opens the group.
    EXPECT_EQ(countOf(text, "usemtl "), changes + 1);
    EXPECT_EQ(countOf(text, "f 1 2 3\n"), faces);
    std::string oneThread;
    for (const std::string& piece : objTextPieces(model, 1))
        oneThread += piece;
    // EXPECT_TRUE on the comparison keeps more than a megabyte of text out of the failure message.
    EXPECT_TRUE(oneThread == text);
    // The same after reading it back: the runs come back as they were.
    CModel again;
    ASSERT_TRUE(parseObj(again, text, "t.obj", nullptr).ok);
    ASSERT_EQ(again.faces.size(), faces);
    // 997 leaves remainder 3 when divided by 14, the length of the material pattern, so the
    // samples fall on each position within the runs in turn.
    for (size_t i = 0; i < faces; i += 997)
        EXPECT_EQ(again.materials[static_cast<size_t>(again.faces[i].materialIndex)].name,
                  model.materials[static_cast<size_t>(model.faces[i].materialIndex)].name);
}

} // namespace
} // namespace kalvex
