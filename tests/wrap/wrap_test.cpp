/*
 * Checks the fitting of one mesh onto another under landmark pairs, along with the mesh helpers
 * and the pairs' text format that go with it. The oracle tests load a head, a warped remesh of it
 * and their pairs, run wrapModel and compare the result vertex by vertex with a position known in
 * advance. The other wrap tests use small planes and cubes to pin down the behaviour at a border
 * and the exact refusal texts. A pair's third number is the line it was read from, and it links
 * the parser tests to the wording of those refusals.
 */
#include "formats/obj_reader.h"
#include "formats/pairs_format.h"
#include "morph/morph_target.h"
#include "morph/test_models.h"
#include "wrap/wrap.h"
#include "wrap/wrap_mesh.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <numbers>

namespace kalvex {
namespace {

std::string dataPath(const std::string& name) {
    return std::string(KALVEX_TEST_DATA) + "/wrap/" + name;
}

// The smooth map that made warped.obj from head.obj (make_wrap_oracle.py has the same). The
// script works with z up and the face towards -y, the files are y up with the face towards +z.
Vector3 warp(const Vector3& file) {
    // File (x, y, z) becomes (x, -z, y) here, and the return undoes it: (0, 0, 1) in the file is
    // (0, -1, 0) in the script's axes and would come back as (0, 0, 1) if nothing moved it.
    const double px = file.x, py = -file.z, pz = file.y;
    double qx = px, qy = py, qz = pz;
    struct Bump {
        double x, y, z, amount, sigma;
    };
    // Both bumps are weighted from the unmoved point p and summed into q, so their order does not
    // matter. The push points away from (0, 0, b.z) on the vertical axis, not from the bump's own
    // centre: at (0, -1, -0.3) the first bump has weight 1 and moves the point 0.09 towards -y.
    for (const Bump& b : {Bump{0, -1, -0.3, 0.09, 0.3}, Bump{0, -1.15, 0, 0.06, 0.14}}) {
        const double dx = px - b.x, dy = py - b.y, dz = pz - b.z;
        const double g = std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * b.sigma * b.sigma));
        const double ux = px, uy = py, uz = pz - b.z;
        const double length = std::sqrt(ux * ux + uy * uy + uz * uz);
        qx += b.amount * g * ux / length;
        qy += b.amount * g * uy / length;
        qz += b.amount * g * uz / length;
    }
    qx *= 1.2;
    qy *= 1.2;
    qz *= 1.2;
    // The turn is about the vertical axis and comes after the scaling, and the offsets come last
    // so that they are neither scaled nor turned. A point at q = (0, 0, 0) ends at (0.3, -0.2,
    // 0.1), which is (0.3, 0.1, 0.2) in the file's axes.
    const double a = 10.0 * std::numbers::pi / 180.0;
    const double rx = std::cos(a) * qx - std::sin(a) * qy + 0.3;
    const double ry = std::sin(a) * qx + std::cos(a) * qy - 0.2;
    const double rz = qz + 0.1;
    return {static_cast<float>(rx), static_cast<float>(rz), static_cast<float>(-ry)};
}

double distance(const Vector3& a, const Vector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

double quantile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

struct Oracle {
    CModel head, warped;
    LandmarkPairs pairs;
};

// Returns void because the ASSERT macros need it; the data goes out through the reference.
void readOracle(Oracle& oracle) {
    ASSERT_TRUE(readObj(oracle.head, dataPath("head.obj")));
    ASSERT_TRUE(readObj(oracle.warped, dataPath("warped.obj")));
    const FileResult read = readLandmarkPairs(dataPath("pairs.txt"), oracle.pairs);
    ASSERT_TRUE(read) << read.error;
    ASSERT_EQ(oracle.pairs.size(), 14u);
}

TEST(WrapOracle, FitsTheRemeshedWarpedHead) {
    Oracle oracle;
    readOracle(oracle);
    const WrapResult result = wrapModel(oracle.head, oracle.warped, oracle.pairs, {});
    ASSERT_TRUE(result) << result.error;
    // The errors are divided by this value, so the limits below are multiples of it and not model
    // units.
    const double edge = matchTolerance(oracle.warped, 1.0f);
    std::vector<double> errors;
    for (size_t v = 0; v < oracle.head.positions.size(); ++v)
        errors.push_back(distance(result.positions[v], warp(oracle.head.positions[v])) / edge);
    const double median = quantile(errors, 0.5), p95 = quantile(errors, 0.95);
    const double max = *std::max_element(errors.begin(), errors.end());
    std::cout << wrapReport(result) << "errors median " << median << " 95th " << p95 << " max "
              << max << " steps " << result.steps << "\n";
    // Blender's Shrinkwrap (nearest surface point) of the head placed by the same similarity: the
    // fit must do much better than the plain projection.
    std::ifstream figures(dataPath("blender_shrinkwrap.json"));
    const nlohmann::json shrinkwrap = nlohmann::json::parse(figures);
    std::cout << "Blender's Shrinkwrap: median " << shrinkwrap["median"] << " 95th "
              << shrinkwrap["percentile95"] << " max " << shrinkwrap["max"] << "\n";
    EXPECT_LT(median, 0.5 * shrinkwrap["median"].get<double>());
    EXPECT_LT(p95, 0.5 * shrinkwrap["percentile95"].get<double>());
    EXPECT_LT(max, 0.5 * shrinkwrap["max"].get<double>());
    // These fixed limits apply besides the comparison, so a fit that gets worse can fail here
    // while it still beats half of the Shrinkwrap figures.
    EXPECT_LE(median, 0.008);
    EXPECT_LE(p95, 0.035);
    EXPECT_LE(max, 0.077);
    EXPECT_LE(result.surfacePercentile95, 0.01);
    EXPECT_LE(result.landmarkMax, 0.029);
    // The skin count is also the index where the eyeballs' errors start below, so a head.obj with
    // another count or vertex order needs both numbers changed.
    EXPECT_EQ(result.skinVertices, 3010u); // the eyeballs take no data term
    EXPECT_EQ(result.otherVertices, 228u);
    // The eyeballs (after the skin in head.obj) follow the lids: near their truth, not drawn
    // onto the remeshed surface over them.
    const std::vector<double> eyeErrors(errors.begin() + 3010, errors.end());
    EXPECT_LE(*std::max_element(eyeErrors.begin(), eyeErrors.end()), 0.035);
}

TEST(WrapOracle, OntoItselfLeavesTheHeadInPlace) {
    Oracle oracle;
    readOracle(oracle);
    LandmarkPairs self = oracle.pairs;
    // The landmarks already lie on their targets, so whatever movement is measured below comes
    // from the fit itself.
    for (LandmarkPair& pair : self)
        pair.target = pair.source;
    const WrapResult result = wrapModel(oracle.head, oracle.head, self, {});
    ASSERT_TRUE(result) << result.error;
    const double edge = matchTolerance(oracle.head, 1.0f);
    double worst = 0;
    for (size_t v = 0; v < oracle.head.positions.size(); ++v)
        worst = std::max(worst, distance(result.positions[v], oracle.head.positions[v]) / edge);
    EXPECT_LT(worst, 1e-3);
    EXPECT_LT(result.surfaceMax, 1e-4);
    EXPECT_LT(result.landmarkMax, 1e-4);
}

// A flat (cells+1) x (rows+1) grid of spacing 1/cells at height z, quads counter-clockwise
// seen from +z.
void makePlane(CModel& model, const std::string& name, int32_t cells, int32_t rows, float z) {
    // Vertices go row by row, so (i, j) has the index j * (cells + 1) + i. Both axes are divided
    // by `cells`, which keeps the squares square and lets 13 rows of 10 cells reach y = 1.3.
    std::vector<Vector3> positions;
    for (int32_t j = 0; j <= rows; ++j)
        for (int32_t i = 0; i <= cells; ++i)
            positions.push_back({static_cast<float>(i) / static_cast<float>(cells),
                                 static_cast<float>(j) / static_cast<float>(cells), z});
    std::vector<test::FaceSpec> faces;
    const int32_t row = cells + 1;
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < cells; ++i)
            faces.push_back(
                {j * row + i, j * row + i + 1, (j + 1) * row + i + 1, (j + 1) * row + i});
    test::makeModel(model, name, positions, faces);
}

TEST(Wrap, VerticesPastTheTargetsBorderAreNotDrawnOntoItsRim) {
    // The source reaches 0.3 past the target's far edge (y = 1); the landmarks at the shared
    // corners only lift it by 0.1.
    CModel source, target;
    makePlane(source, "long.obj", 10, 13, 0.0f);
    makePlane(target, "short.obj", 20, 20, 0.1f);
    // The source has 11 vertices a row and the target 21, so source 120 = 10 * 11 + 10 and target
    // 440 = 20 * 21 + 20 are both the corner (1, 1); 110 and 420 are both (0, 1).
    const LandmarkPairs pairs = {{0, 0, 0}, {10, 20, 0}, {120, 440, 0}, {110, 420, 0}};
    WrapOptions unlimited;
    // With no distance limit, the overhanging rows cannot be left out merely for being far from
    // the target.
    unlimited.maxDistance.reset();
    const WrapResult result = wrapModel(source, target, pairs, unlimited);
    ASSERT_TRUE(result) << result.error;
    // The source's last row starts at index 13 * 11 = 143. It must keep its y of 1.3 while rising
    // with the rest; drawn onto the rim it would end near y = 1.
    for (int32_t i = 0; i <= 10; ++i) {
        const Vector3& far = result.positions[static_cast<size_t>(13 * 11 + i)];
        EXPECT_NEAR(far.y, 1.3f, 0.02f) << i;
        EXPECT_NEAR(far.z, 0.1f, 0.02f) << i;
    }
}

TEST(Wrap, RefusesPairsThatCannotGuideIt) {
    CModel cube;
    test::makeModel(cube, "cube.obj", test::cubePositions(), test::cubeFaces());
    struct Case {
        LandmarkPairs pairs;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{0, 0, 3}, {1, 1, 4}}, "a wrap needs at least 3 landmark pairs, and there are 2"},
        {{{0, 0, 3}, {8, 1, 4}, {2, 2, 5}},
         "line 4: source vertex 8 is out of range (cube.obj has 8 vertices, numbered from 0)"},
        {{{0, 0, 0}, {1, 1, 0}, {2, 9, 0}},
         "landmark pair 3: target vertex 9 is out of range (cube.obj has 8 vertices, numbered "
         "from 0)"},
        {{{0, 0, 1}, {1, 1, 2}, {1, 2, 3}},
         "the landmarks on cube.obj lie on one line; place them around the face (eyes, mouth "
         "corners, nose, chin)"},
        {{{6, 0, 1}, {6, 1, 2}, {6, 2, 3}},
         "the landmarks on cube.obj lie on one point; place them around the face (eyes, mouth "
         "corners, nose, chin)"},
    };
    for (const Case& c : cases) {
        // The check on its own and the wrap must refuse with the same text.
        EXPECT_EQ(landmarkPairsProblem(c.pairs, cube, cube), c.error);
        const WrapResult result = wrapModel(cube, cube, c.pairs, {});
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error, c.error);
    }
}

TEST(Wrap, RefusesMeshesWithoutSurface) {
    CModel cube, points;
    test::makeModel(cube, "cube.obj", test::cubePositions(), test::cubeFaces());
    test::makeModel(points, "points.obj", test::cubePositions(), {});
    // The pairs are in range and not on one line, as both models have the cube's positions, so the
    // missing faces are the only reason left to refuse. The wording tells the target ("to fit
    // onto") from the source ("to fit").
    const LandmarkPairs pairs = {{0, 0, 1}, {1, 1, 2}, {3, 3, 3}};
    EXPECT_EQ(wrapModel(cube, points, pairs, {}).error,
              "points.obj has no face with an area to fit onto");
    EXPECT_EQ(wrapModel(points, cube, pairs, {}).error,
              "points.obj has no face with an area to fit");
}

TEST(WrapMesh, PartsEdgesAndBorder) {
    CModel model; // two triangles sharing an edge, a separate triangle, a loose vertex
    test::makeModel(
        model, "m.obj",
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {9, 9, 9}},
        {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}});
    size_t parts = 0;
    // Parts are numbered in the order of their first vertex, and the loose vertex 7 counts as a
    // part of its own.
    EXPECT_EQ(connectedParts(model, parts), (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(parts, 3u);
    EXPECT_EQ(largestPart(model), (std::vector<uint8_t>{1, 1, 1, 1, 0, 0, 0, 0}));
    using Edges = std::vector<std::pair<int32_t, int32_t>>;
    // Edges have the lower vertex first, are sorted and appear once, so the shared edge 1-2 gives
    // 3 + 3 - 1 + 3 = 8 edges.
    EXPECT_EQ(meshEdges(model),
              (Edges{{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}, {4, 5}, {4, 6}, {5, 6}}));
    const MeshBorder border = meshBorder(model);
    EXPECT_EQ(border.edges, (Edges{{0, 1}, {0, 2}, {1, 3}, {2, 3}, {4, 5}, {4, 6}, {5, 6}}));
    // 1-2 is an edge of the mesh but lies between two faces, so it is not on the border. The next
    // check finds 1-3 when asked for 3-1: the order of the ends does not matter.
    EXPECT_FALSE(border.hasEdge(2, 1));
    EXPECT_TRUE(border.hasEdge(3, 1));
}

// An empty `error` marks a text that must be read; only then is `pairs` compared.
struct PairsCase {
    std::string text;
    LandmarkPairs pairs;
    std::string error;
};

TEST(LandmarkPairsFile, ReadsPairsAndRefusesOtherLinesNamingThem) {
    const std::vector<PairsCase> cases = {
        {"# head to scan\n0 1\n 2\t3  # brow\r\n\n4 5", {{0, 1, 2}, {2, 3, 3}, {4, 5, 5}}, {}},
        {"\xEF\xBB\xBF"
         "7 8\r\n",
         {{7, 8, 1}},
         {}},
        {"", {}, {}},
        {"0 1\n2\n",
         {},
         "p.txt:2: expected two vertex numbers (SOURCE_VERTEX TARGET_VERTEX), "
         "found \"2\""},
        {"0 1 2\n",
         {},
         "p.txt:1: expected two vertex numbers (SOURCE_VERTEX TARGET_VERTEX), "
         "found \"0 1 2\""},
        {"\n\n1.5 2\n",
         {},
         "p.txt:3: expected two vertex numbers (SOURCE_VERTEX "
         "TARGET_VERTEX), found \"1.5\""},
        {"3 -1\n",
         {},
         "p.txt:1: the vertex number \"-1\" is below 0 (vertices are numbered "
         "from 0)"},
        {"3 2147483648\n", {}, "p.txt:1: the vertex number \"2147483648\" is too large"},
        {"99999999999999999999 1\n",
         {},
         "p.txt:1: the vertex number \"99999999999999999999\" "
         "is too large"},
        {"nose 12\n",
         {},
         "p.txt:1: expected two vertex numbers (SOURCE_VERTEX TARGET_VERTEX), "
         "found \"nose\""},
    };
    for (const PairsCase& c : cases) {
        // Filled beforehand to show that a refused text leaves the caller's list alone, and that
        // an accepted one replaces it, even with an empty list.
        LandmarkPairs pairs = {{9, 9, 9}};
        const FileResult result = parseLandmarkPairs(c.text, pairs, "p.txt");
        EXPECT_EQ(result.ok, c.error.empty()) << c.text;
        EXPECT_EQ(result.error, c.error);
        const LandmarkPairs untouched = {{9, 9, 9}};
        EXPECT_EQ(pairs, c.error.empty() ? c.pairs : untouched) << c.text;
    }
}

TEST(LandmarkPairsFile, WritesWhatItReads) {
    const LandmarkPairs pairs = {{0, 12, 0}, {7, 3, 0}, {1234, 0, 0}};
    const std::string text = landmarkPairsText(pairs);
    EXPECT_EQ(text, "# SOURCE_VERTEX TARGET_VERTEX (0-based)\n0 12\n7 3\n1234 0\n");
    LandmarkPairs read;
    ASSERT_TRUE(parseLandmarkPairs(text, read, "p.txt"));
    EXPECT_EQ(read, (LandmarkPairs{{0, 12, 2}, {7, 3, 3}, {1234, 0, 4}}));
}

} // namespace
} // namespace kalvex
