#include "model/mesh_preparation.h"
#include "model/moved_part.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kalvex {
namespace {

// A strip of three quads over positions 0-7 (0-1-5-4, 1-2-6-5, 2-3-7-6) and a lone position 8.
CModel strip() {
    CModel model;
    for (int i = 0; i < 9; ++i)
        model.positions.push_back({float(i % 4), float(i / 4), 0});
    for (int32_t a : {0, 1, 2}) {
        Face face;
        face.positionIndices = {a, a + 1, a + 5, a + 4};
        face.cornerCount = 4;
        model.faces.push_back(face);
    }
    buildVertexLinks(model);
    return model;
}

std::vector<int32_t> sorted(std::vector<int32_t> list) {
    std::sort(list.begin(), list.end());
    return list;
}

TEST(MovedPart, ListsTheFacesOfAMovedPositionAndEveryPositionOnThem) {
    const CModel model = strip();
    MovedPart part;
    part.reset(model);
    ASSERT_TRUE(part.fits(model));
    part.add(model, 0); // a corner: one face
    EXPECT_EQ(part.faces(), std::vector<int32_t>{0});
    EXPECT_EQ(sorted(part.vertices()), (std::vector<int32_t>{0, 1, 4, 5}));
    part.add(model, 5); // shared by faces 0 and 1: face 0 is not listed again
    part.add(model, 5);
    EXPECT_EQ(part.faces(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(sorted(part.vertices()), (std::vector<int32_t>{0, 1, 2, 4, 5, 6}));
    EXPECT_TRUE(part.hasVertex(6));
    EXPECT_FALSE(part.hasVertex(3));
    // A position without faces, or none at all, adds nothing.
    for (int32_t v : {8, -1, 9})
        part.add(model, v);
    EXPECT_EQ(part.faces().size(), 2u);
    EXPECT_EQ(part.vertices().size(), 6u);
    EXPECT_FALSE(part.hasVertex(8) || part.hasVertex(-1) || part.hasVertex(9));

    part.clear();
    EXPECT_TRUE(part.faces().empty() && part.vertices().empty());
    EXPECT_FALSE(part.hasVertex(0));
    part.add(model, 3); // listed afresh after the clear
    EXPECT_EQ(part.faces(), std::vector<int32_t>{2});
    EXPECT_EQ(sorted(part.vertices()), (std::vector<int32_t>{2, 3, 6, 7}));
}

TEST(MovedPart, FitsOnlyTheTablesItWasSizedFor) {
    CModel model = strip();
    MovedPart part;
    EXPECT_FALSE(part.fits(model));
    part.reset(model);
    model.positions.push_back({});
    EXPECT_FALSE(part.fits(model));
}

} // namespace
} // namespace kalvex
