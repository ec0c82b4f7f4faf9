/*
 * Checks how CModel looks records up by name and how it copies itself. Materials are addressed by
 * their index in a list and groups by pointer, so a miss is -1 for the one and nullptr for the
 * other. Some tests reach past the methods into the public lists, because a lookup has to agree
 * with what those lists hold now. The copying test clears the source at the end, to show that the
 * copied group does not depend on it.
 */
#include "model/model.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(CModel, FindOrAddMaterialAppendsOnceWithDefaults) {
    CModel model;
    EXPECT_EQ(model.findMaterial("red"), -1);
    EXPECT_EQ(model.findOrAddMaterial("red"), 0);
    EXPECT_EQ(model.findOrAddMaterial("blue"), 1);
    EXPECT_EQ(model.findOrAddMaterial("red"), 0);
    ASSERT_EQ(model.materials.size(), 2u);
    const Material& red = model.materials[0];
    EXPECT_EQ(red.name, "red");
    EXPECT_EQ(std::vector<float>(red.ambient, red.ambient + 4),
              (std::vector<float>{0.2f, 0.2f, 0.2f, 1}));
    EXPECT_EQ(std::vector<float>(red.diffuse, red.diffuse + 4),
              (std::vector<float>{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(std::vector<float>(red.specular, red.specular + 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(red.shininess, 0.0f);
}

TEST(CModel, NamesAreCaseSensitiveAndKeepSpaces) {
    CModel model;
    Group* body = model.findOrAddGroup("body part");
    EXPECT_NE(model.findOrAddGroup("Body part"), body);
    // The first group's pointer must survive the second insertion. The list holds groups through
    // smart pointers, so its growth moves only the pointers.
    EXPECT_EQ(model.findGroup("body part"), body);
    EXPECT_EQ(model.findGroup("body"), nullptr);
    model.findOrAddMaterial("Red");
    EXPECT_EQ(model.findMaterial("red"), -1);
    EXPECT_EQ(model.groups.size(), 2u);
}

TEST(CModel, LookupsSeeRecordsAppendedDirectlyAndFirstMatchWins) {
    CModel model;
    model.findOrAddMaterial("a");
    Material twin;
    twin.name = "a";
    model.materials.push_back(twin); // a duplicate appended behind the index's back
    Material b;
    b.name = "b";
    model.materials.push_back(b);
    // Two materials are named "a", at 0 and 1, so the first is returned and "b" sits at 2.
    EXPECT_EQ(model.findMaterial("a"), 0);
    EXPECT_EQ(model.findMaterial("b"), 2);
    model.clear();
    EXPECT_EQ(model.findMaterial("a"), -1);
}

TEST(CModel, AssignCopiesEverythingButSmoothAngleAndSharesNoGroup) {
    CModel source;
    source.name = "box.obj";
    source.mtlLib = "box.mtl";
    source.positions = {{1, 2, 3}, {4, 5, 6}};
    source.normals = {{0, 0, 1}};
    source.texCoords = {{0.5f, 0.25f, 0}};
    Face face;
    face.positionIndices = {0, 1, 0};
    face.cornerCount = 3;
    source.faces = {face};
    source.faceNormals = {{0, 1, 0}};
    source.vertexLinks.resize(2);
    source.vertexLinks[0].corners = {{0, 0}, {0, 0}};
    source.findOrAddMaterial("red");
    source.findOrAddGroup("body")->faceIndices = {0};
    source.smoothAngle = 1.0f;

    CModel copy;
    // assign must replace what the copy held: if this group stayed, there would be two groups
    // afterwards instead of one.
    copy.findOrAddGroup("stale");
    copy.assign(source);
    // The source's 1.0 must not come through; this is pi/4, the angle of a model that was never
    // given one.
    EXPECT_FLOAT_EQ(copy.smoothAngle, 0.7853982f);
    EXPECT_EQ(copy.name, "box.obj");
    EXPECT_EQ(copy.mtlLib, "box.mtl");
    EXPECT_EQ(copy.positions, source.positions);
    EXPECT_EQ(copy.normals, source.normals);
    EXPECT_EQ(copy.texCoords, source.texCoords);
    EXPECT_EQ(copy.faces, source.faces);
    EXPECT_EQ(copy.faceNormals, source.faceNormals);
    EXPECT_EQ(copy.vertexLinks, source.vertexLinks);
    EXPECT_EQ(copy.materials, source.materials);
    ASSERT_EQ(copy.groups.size(), 1u);
    EXPECT_NE(copy.groups[0].get(), source.groups[0].get());
    EXPECT_EQ(copy.findGroup("stale"), nullptr);

    source.clear();
    EXPECT_EQ(copy.groups[0]->name, "body");
    EXPECT_EQ(copy.groups[0]->faceIndices, std::vector<int32_t>{0});
    EXPECT_EQ(copy.findGroup("body"), copy.groups[0].get());
}

} // namespace
} // namespace kalvex
