/*
 * Checks that mtlText writes materials in a form parseMtl reads back, and that writeMtlBeside
 * creates the named library beside an OBJ path without replacing an existing one. Both tests start
 * from twoMaterials, whose first entry is the catch-all that the writer skips. The file test
 * builds up state in one scratch folder, so its steps depend on their order.
 */
#include "formats/mtl_reader.h"
#include "formats/mtl_writer.h"
#include "support/scratch.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kalvex {
namespace {

namespace fs = std::filesystem;

CModel twoMaterials() {
    CModel model;
    model.mtlLib = "shop.mtl";
    model.materials.resize(3);
    model.materials[0].name = kNoName;
    model.materials[1].name = "skin";
    model.materials[1].diffuse[0] = 0.9f;
    model.materials[1].shininess = 25.6f; // Ns 200
    model.materials[2].name = "lips";
    model.materials[2].ambient[2] = 0.1f;
    return model;
}

TEST(MtlWriter, TextReadsBackToTheSameMaterials) {
    const CModel model = twoMaterials();
    const std::string text = mtlText(model);
    EXPECT_EQ(text.find("(NoName)"), std::string::npos) << text;
    EXPECT_NE(text.find("newmtl skin\nKa 0.200000 0.200000 0.200000\nKd 0.900000 0.800000 "
                        "0.800000\nKs 0.000000 0.000000 0.000000\nNs 200.000000\n"),
              std::string::npos)
        << text;
    // The names must be in place before parsing, or the values would all go to "(NoName)".
    CModel back;
    back.materials.resize(3);
    for (size_t m = 0; m < 3; ++m)
        back.materials[m].name = model.materials[m].name;
    parseMtl(back, text);
    for (size_t m = 1; m < 3; ++m) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(back.materials[m].ambient[c], model.materials[m].ambient[c]);
            EXPECT_FLOAT_EQ(back.materials[m].diffuse[c], model.materials[m].diffuse[c]);
            EXPECT_FLOAT_EQ(back.materials[m].specular[c], model.materials[m].specular[c]);
        }
        // Shininess is scaled both ways and printed with six decimals, so a small rounding error
        // is allowed.
        EXPECT_NEAR(back.materials[m].shininess, model.materials[m].shininess, 1e-4);
    }
}

TEST(MtlWriter, WritesTheNamedLibraryOnlyWhereNoneIs) {
    test::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    CModel model = twoMaterials();
    const std::string obj = (folder / "out.obj").string();
    ASSERT_TRUE(writeMtlBeside(model, obj));
    EXPECT_TRUE(fs::exists(folder / "shop.mtl"));
    { std::ofstream(folder / "shop.mtl") << "# mine\n"; }
    // The temporary stream was closed at the end of its statement, so its text is on disk before
    // this call finds the file.
    ASSERT_TRUE(writeMtlBeside(model, obj));
    std::stringstream kept;
    kept << std::ifstream(folder / "shop.mtl").rdbuf();
    EXPECT_EQ(kept.str(), "# mine\n"); // never replaced
    // These names count as success, yet those with a folder part create neither file nor folder.
    for (const char* name : {"", "../escape.mtl", "sub/inner.mtl"}) {
        model.mtlLib = name;
        EXPECT_TRUE(writeMtlBeside(model, obj)) << name;
    }
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escape.mtl"));
    EXPECT_FALSE(fs::exists(folder / "sub"));
    model.mtlLib = "new.mtl";
    // A plain name is needed here, as the names above return true without writing.
    EXPECT_FALSE(writeMtlBeside(model, (folder / "missing" / "out.obj").string()));
    fs::remove_all(folder);
}

} // namespace
} // namespace kalvex
