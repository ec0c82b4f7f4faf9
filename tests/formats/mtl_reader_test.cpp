/*
 * Checks how parseMtl fills a model's materials from library text, and how mtlPath, readMtl and
 * readMtlFile find a library beside an OBJ. The text cases go through withLibrary, which creates
 * the selected materials before it parses, because a definition whose name is not yet in the model
 * ends up in "(NoName)". Many expectations rest on the default colours, so a change to those
 * defaults shows up here too.
 */
#include "formats/mtl_reader.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

using Rgba = std::vector<float>;

// Reads four floats, so the pointer must lead to a full RGBA array. Vectors compare by value,
// where the bare pointers would compare addresses.
Rgba rgba(const float* colour) {
    return Rgba(colour, colour + 4);
}

// A model that selects the given materials, with the library text applied.
CModel withLibrary(std::vector<std::string> selected, std::string_view library) {
    CModel model;
    for (const std::string& name : selected)
        model.findOrAddMaterial(name);
    parseMtl(model, library);
    return model;
}

const char* const kRedLibrary = "newmtl red\nKd 1 0 0\nNs 500\n";

TEST(ReadMtl, SetsTheSelectedMaterial) {
    CModel model = withLibrary({"red"}, kRedLibrary);
    ASSERT_EQ(model.materials.size(), 1u);
    const Material& red = model.materials[0];
    EXPECT_EQ(rgba(red.diffuse), (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(rgba(red.ambient), (Rgba{0.2f, 0.2f, 0.2f, 1}));
    EXPECT_EQ(rgba(red.specular), (Rgba{0, 0, 0, 1}));
    // Ns is scaled from 0..1000 to 0..128: 500 / 1000 * 128 = 64.
    EXPECT_EQ(red.shininess, 64.0f);
}

TEST(ReadMtl, UnusedDefinitionsGoToNoName) {
    // Neither definition is selected, so both write into one entry appended after "skin": red
    // supplies diffuse and shininess, blue the ambient colour.
    CModel model = withLibrary({"skin"}, std::string(kRedLibrary) + "newmtl blue\nKa 0 0 1\n");
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.materials[0], Material{.name = "skin"});
    const Material& catchAll = model.materials[1];
    EXPECT_EQ(catchAll.name, "(NoName)");
    EXPECT_EQ(rgba(catchAll.diffuse), (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(rgba(catchAll.ambient), (Rgba{0, 0, 1, 1})); // later definitions add to it
    EXPECT_EQ(catchAll.shininess, 64.0f);
}

struct ColourCase {
    const char* line;
    Rgba ambient, diffuse, specular;
};

class ColourLine : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourLine, WritesTheComponentsGiven) {
    const ColourCase& c = GetParam();
    // The line needs a definition above it, since colour lines before the first newmtl are
    // ignored.
    CModel model = withLibrary({"m"}, std::string("newmtl m\n") + c.line + "\n");
    const Material& m = model.materials[0];
    EXPECT_EQ(rgba(m.ambient), c.ambient) << c.line;
    EXPECT_EQ(rgba(m.diffuse), c.diffuse) << c.line;
    EXPECT_EQ(rgba(m.specular), c.specular) << c.line;
}

const Rgba kA{0.2f, 0.2f, 0.2f, 1}, kD{0.8f, 0.8f, 0.8f, 1}, kS{0, 0, 0, 1};
// Components are stored until a number fails to parse, so "Ks 1 x 1" sets red and leaves the rest.
// The character after K picks the colour: "Kdx" acts as "Kd", while "Ke" and "K " change nothing.
// A comma ends the keyword but also stops the number scan, so 0.25 is stored and 0.5 is not. A
// fourth number never reaches alpha.
INSTANTIATE_TEST_SUITE_P(
    Lines, ColourLine,
    ::testing::Values(ColourCase{"Kd 0.5", kA, {0.5f, 0.8f, 0.8f, 1}, kS},
                      ColourCase{"Ka 0.1 0.2 0.3 0.4", {0.1f, 0.2f, 0.3f, 1}, kD, kS},
                      ColourCase{"Ks 1 x 1", kA, kD, {1, 0, 0, 1}}, ColourCase{"Kd", kA, kD, kS},
                      ColourCase{"Ke 1 1 1", kA, kD, kS}, ColourCase{"K 1 1 1", kA, kD, kS},
                      ColourCase{"Kdx 0.5 0.5 0.5", kA, {0.5f, 0.5f, 0.5f, 1}, kS},
                      ColourCase{"\tKs,0.25,0.5", kA, kD, {0.25f, 0, 0, 1}}));

TEST(ReadMtl, EveryNLineWritesTheShininess) {
    CModel model = withLibrary({"m"}, "newmtl m\nNs 1000\nNi 1.5\n");
    // Ni replaces the 128 that Ns 1000 gave. The exact comparison holds only while both sides do
    // the float steps in the same order.
    EXPECT_EQ(model.materials[0].shininess, 1.5f / 1000.0f * 128.0f);
    EXPECT_NEAR(model.materials[0].shininess, 0.192f, 1e-6f);
}

TEST(ReadMtl, BadOrMissingExponents) {
    // Text that is no number gives 0, a missing value keeps the earlier 64, and trailing letters
    // are dropped: 250 / 1000 * 128 = 32.
    EXPECT_EQ(withLibrary({"m"}, "newmtl m\nNs 500\nNs abc\n").materials[0].shininess, 0.0f);
    EXPECT_EQ(withLibrary({"m"}, "newmtl m\nNs 500\nNs\n").materials[0].shininess, 64.0f);
    EXPECT_EQ(withLibrary({"m"}, "newmtl m\nNs 250xyz\n").materials[0].shininess, 32.0f);
}

TEST(ReadMtl, NamesMatchExactly) {
    CModel model = withLibrary({"Red"}, kRedLibrary);
    EXPECT_EQ(rgba(model.materials[0].diffuse), kD);
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.materials[1].name, "(NoName)");
    // The name keeps its inner space but loses the CR, without which it could not match.
    CModel spaced = withLibrary({"dark red"}, "newmtl dark red\r\nKd 0.5 0 0\r\n");
    EXPECT_EQ(rgba(spaced.materials[0].diffuse), (Rgba{0.5f, 0, 0, 1}));
}

TEST(ReadMtl, LinesBeforeTheFirstDefinitionAreIgnored) {
    CModel model = withLibrary({"m"}, "Kd 1 1 1\nNs 900\nKa 0 0 0\n# comment\nnewmtl m\n");
    EXPECT_EQ(model.materials[0], Material{.name = "m"});
    EXPECT_EQ(model.materials.size(), 1u);
    CModel empty = withLibrary({}, "Kd 1 1 1\nNs 5\n");
    EXPECT_TRUE(empty.materials.empty());
}

TEST(ReadMtl, ABareDefinitionSelectsNoName) {
    // A definition without a name still opens an entry, so the Kd line has a target.
    CModel model = withLibrary({"m"}, "newmtl\nKd 0 1 0\n");
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(rgba(model.materials[1].diffuse), (Rgba{0, 1, 0, 1}));
}

TEST(ReadMtl, FileNextToTheObj) {
    CModel model;
    model.findOrAddMaterial("blue");
    std::string obj = std::string(KALVEX_TEST_DATA) + "/with_library.obj";
    EXPECT_EQ(mtlPath(obj, "libs/colours.mtl"),
              std::string(KALVEX_TEST_DATA) + "/libs/colours.mtl");
    EXPECT_EQ(mtlPath("plain.obj", "a.mtl"), "a.mtl");
    // The result is 1 on success and -1 when the file cannot be opened; a failed read leaves the
    // materials as they were.
    EXPECT_EQ(readMtl(model, obj, "libs/colours.mtl"), 1);
    EXPECT_EQ(model.materials[0].diffuse[2], 1.0f);
    CModel untouched;
    untouched.findOrAddMaterial("blue");
    EXPECT_EQ(readMtl(untouched, obj, "libs/colours.mtl "), -1); // trailing space kept
    EXPECT_EQ(untouched.materials[0], Material{.name = "blue"});
    FileResult result = readMtlFile(untouched, obj, "none.mtl");
    EXPECT_EQ(result.error, "cannot open " + std::string(KALVEX_TEST_DATA) +
                                "/none.mtl: No such file or directory");
}

} // namespace
} // namespace kalvex
