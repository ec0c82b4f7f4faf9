#include "morph/test_models.h"
#include "transfer/transfer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <random>

namespace kalvex {
namespace {

using Faces = std::vector<test::FaceSpec>;

// A (cells+1)^2 grid over the unit square, z from `height`, quads in counter-clockwise order seen
// from +z, cells for which `keepCell` is false left out.
template <class Height, class Keep>
void makeGrid(CModel& model, int32_t cells, Height height, Keep keepCell) {
    std::vector<Vector3> positions;
    for (int32_t j = 0; j <= cells; ++j)
        for (int32_t i = 0; i <= cells; ++i) {
            const float x = static_cast<float>(i) / static_cast<float>(cells);
            const float y = static_cast<float>(j) / static_cast<float>(cells);
            positions.push_back({x, y, height(x, y)});
        }
    Faces faces;
    const int32_t row = cells + 1;
    for (int32_t j = 0; j < cells; ++j)
        for (int32_t i = 0; i < cells; ++i)
            if (keepCell(i, j))
                faces.push_back(
                    {j * row + i, j * row + i + 1, (j + 1) * row + i + 1, (j + 1) * row + i});
    test::makeModel(model, "grid.obj", positions, faces);
}

MorphTarget recordOf(const CModel& model, const std::vector<Vector3>& displacements) {
    MorphTarget record;
    record.name = "shape";
    record.source = model.name;
    record.target = "shape.obj";
    record.basept = static_cast<int32_t>(model.positions.size());
    for (size_t v = 0; v < displacements.size(); ++v) {
        const Vector3& d = displacements[v];
        if (d.x == 0 && d.y == 0 && d.z == 0)
            continue;
        record.indices.push_back(static_cast<int32_t>(v));
        record.vertices.push_back(model.positions[v]);
        record.deltas.push_back(d);
    }
    return record;
}

// The record's displacement per vertex of a mesh of `count` vertices.
std::vector<Vector3> displacementsOf(const MorphTarget& record, size_t count) {
    std::vector<Vector3> d(count);
    for (size_t m = 0; m < record.indices.size(); ++m)
        d[static_cast<size_t>(record.indices[m])] = record.deltas[m];
    return d;
}

Vector3 midpoint(const Vector3& a, const Vector3& b) {
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}
Vector3 plus(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

TEST(Transfer, OntoALinearSubdivisionGivesTheSubdividedShape) {
    CModel source;
    makeGrid(
        source, 6, [](float x, float y) { return 0.1f * std::sin(3 * x) * std::cos(2 * y); },
        [](int32_t, int32_t) { return true; });
    std::vector<Vector3> d;
    for (const Vector3& p : source.positions)
        d.push_back({0.05f * p.x, -0.03f * p.y, 0.05f + 0.02f * (p.x + p.y)});
    const MorphTarget record = recordOf(source, d);

    // Each triangle of each quad's fan cut in four at its edge midpoints, computed on the base
    // and on the shape alike; the new vertices go in a shuffled order.
    std::vector<Vector3> base, shape;
    std::map<std::pair<int32_t, int32_t>, int32_t> edgeVertex;
    auto cornerVertex = [&](int32_t v) {
        return edgeVertex.try_emplace({v, v}, static_cast<int32_t>(base.size())).second
                   ? (base.push_back(source.positions[static_cast<size_t>(v)]),
                      shape.push_back(plus(source.positions[static_cast<size_t>(v)],
                                           d[static_cast<size_t>(v)])),
                      static_cast<int32_t>(base.size() - 1))
                   : edgeVertex[{v, v}];
    };
    auto middleVertex = [&](int32_t a, int32_t b) {
        const std::pair<int32_t, int32_t> key{std::min(a, b), std::max(a, b)};
        if (auto found = edgeVertex.find(key); found != edgeVertex.end())
            return found->second;
        const auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
        base.push_back(midpoint(source.positions[ua], source.positions[ub]));
        shape.push_back(
            midpoint(plus(source.positions[ua], d[ua]), plus(source.positions[ub], d[ub])));
        return edgeVertex[key] = static_cast<int32_t>(base.size() - 1);
    };
    Faces faces;
    for (const Face& face : source.faces) {
        const auto& c = face.positionIndices;
        for (size_t k = 1; k + 1 < c.size(); ++k) {
            const int32_t a = cornerVertex(c[0]), b = cornerVertex(c[k]),
                          e = cornerVertex(c[k + 1]);
            const int32_t ab = middleVertex(c[0], c[k]), be = middleVertex(c[k], c[k + 1]),
                          ea = middleVertex(c[k + 1], c[0]);
            faces.insert(faces.end(), {{a, ab, ea}, {ab, b, be}, {ea, be, e}, {ab, be, ea}});
        }
    }
    std::vector<int32_t> order(base.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<Vector3> shuffledBase(base.size()), expected(base.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const auto was = static_cast<size_t>(order[i]);
        shuffledBase[i] = base[was];
        expected[i] = {shape[was].x - base[was].x, shape[was].y - base[was].y,
                       shape[was].z - base[was].z};
    }
    std::vector<int32_t> newIndex(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        newIndex[static_cast<size_t>(order[i])] = static_cast<int32_t>(i);
    for (auto& f : faces)
        for (int32_t& v : f.v)
            v = newIndex[static_cast<size_t>(v)];
    CModel target;
    test::makeModel(target, "fine.obj", shuffledBase, faces);

    const TransferResult result = transferMorphTargets(source, {record}, target, {});
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.outOfReach, 0u);
    ASSERT_EQ(result.records.size(), 1u);
    const MorphTarget& out = result.records[0];
    EXPECT_EQ(out.basept, static_cast<int32_t>(target.positions.size()));
    ASSERT_EQ(out.indices.size(), target.positions.size()); // every vertex moves
    const std::vector<Vector3> got = displacementsOf(out, target.positions.size());
    for (size_t v = 0; v < got.size(); ++v) {
        EXPECT_NEAR(got[v].x, expected[v].x, 1e-7) << v;
        EXPECT_NEAR(got[v].y, expected[v].y, 1e-7) << v;
        EXPECT_NEAR(got[v].z, expected[v].z, 1e-7) << v;
        EXPECT_EQ(out.vertices[v], target.positions[static_cast<size_t>(out.indices[v])]);
    }
}

struct CubeTransfer : ::testing::Test {
    void SetUp() override {
        test::makeModel(cube, "cube.obj", test::cubePositions(), test::cubeFaces());
        std::vector<Vector3> d(8);
        d[3] = {0, 0.5f, 0};
        d[5] = {0.25f, -0.5f, 0};
        record = recordOf(cube, d);
        record.name = "smile";
        record.target = "smile.obj";
    }
    CModel cube;
    MorphTarget record;
};

TEST_F(CubeTransfer, OntoTheSourceItselfGivesTheRecordBack) {
    CModel target;
    target.assign(cube);
    target.name = "copy.obj";
    const TransferResult result = transferMorphTargets(cube, {record, record}, target, {});
    ASSERT_TRUE(result) << result.error;
    ASSERT_EQ(result.records.size(), 2u);
    for (const MorphTarget& out : result.records) {
        EXPECT_EQ(out.indices, record.indices);
        EXPECT_EQ(out.deltas, record.deltas);
        EXPECT_EQ(out.vertices, record.vertices);
        EXPECT_EQ(out.basept, 8);
        EXPECT_EQ(out.name, "smile");
        EXPECT_EQ(out.source, "copy.obj");
        EXPECT_EQ(out.target, "smile.obj");
    }
    EXPECT_EQ(
        transferReport(result),
        "*** Transfer MT ***\r\nsmile: 2/8\r\nsmile: 2/8\r\nout of reach: 0/8 vertices\r\n\r\n");
}

TEST_F(CubeTransfer, ByPositionFindsTheRecordOnAReorderedSource) {
    // The source with its corners in reverse order: by index the record would move others.
    const std::vector<Vector3> corners = test::cubePositions();
    const std::vector<Vector3> reversed(corners.rbegin(), corners.rend());
    Faces faces = test::cubeFaces();
    for (auto& f : faces)
        for (int32_t& v : f.v)
            v = 7 - v;
    CModel source;
    test::makeModel(source, "reversed.obj", reversed, faces);
    TransferOptions options;
    options.byPosition = true;
    const TransferResult result = transferMorphTargets(source, {record}, cube, options);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.records[0].indices, record.indices);
    EXPECT_EQ(result.records[0].deltas, record.deltas);

    MorphTarget other = record;
    other.basept = 9;
    const TransferResult refused = transferMorphTargets(source, {other}, cube, {});
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("\"smile\" was made on a mesh of 9 vertices but reversed.obj "
                                 "has 8"),
              std::string::npos)
        << refused.error;
    EXPECT_TRUE(refused.records.empty());
}

// Three separate quads over a unit square at z = 0 that moves up by 0.5: A at height 0.1 and B at
// 0.5 face up like the square, C at 0.1 faces down.
TEST(Transfer, DistanceAndAngleLimitTheCandidates) {
    CModel source;
    test::makeModel(source, "square.obj", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                    {{0, 1, 2, 3}});
    std::vector<Vector3> up(4, Vector3{0, 0, 0.5f});
    const MorphTarget record = recordOf(source, up);
    std::vector<Vector3> positions;
    Faces faces;
    for (auto [z, facingUp] : {std::pair{0.1f, true}, {0.5f, true}, {0.1f, false}}) {
        const auto first = static_cast<int32_t>(positions.size());
        for (auto [x, y] :
             {std::pair{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}})
            positions.push_back({x, y, z});
        faces.push_back(facingUp ? std::vector<int32_t>{first, first + 1, first + 2, first + 3}
                                 : std::vector<int32_t>{first + 3, first + 2, first + 1, first});
    }
    CModel target;
    test::makeModel(target, "quads.obj", positions, faces);

    struct Case {
        std::optional<float> maxDistance; // factor of the square's mean box edge, 2/3
        float maxAngle;
        std::vector<int32_t> kept;
    };
    const std::vector<int32_t> a = {0, 1, 2, 3}, ab = {0, 1, 2, 3, 4, 5, 6, 7},
                               ac = {0, 1, 2, 3, 8, 9, 10, 11},
                               abc = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const Case cases[] = {
        {std::nullopt, 90, ab}, {0.3f, 90, a},   {std::nullopt, 180, abc},
        {0.3f, 180, ac},        {0.75f, 90, ab}, {std::nullopt, 0, ab},
    };
    for (const Case& c : cases) {
        TransferOptions options;
        options.maxDistance = c.maxDistance;
        options.maxAngleDegrees = c.maxAngle;
        options.fill = false;
        const TransferResult result = transferMorphTargets(source, {record}, target, options);
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(result.records[0].indices, c.kept)
            << c.maxDistance.value_or(-1) << " " << c.maxAngle;
        EXPECT_EQ(result.outOfReach, 12 - c.kept.size());
        for (const Vector3& delta : result.records[0].deltas)
            EXPECT_EQ(delta, (Vector3{0, 0, 0.5f}));
    }
}

// A concave polygon moves as its own surface, not as the fan from its first corner (whose
// triangles reach outside it): the dart with its inner corner raised by 1, and a four-pointed
// star with its inner corners raised by 1, each starting at every corner.
TEST(Transfer, ConcavePolygonsCarryTheMoveOfTheirOwnSurface) {
    struct Probe {
        Vector3 at;
        float dz;
    };
    struct Case {
        std::vector<Vector3> corners;
        std::vector<size_t> raised;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // (0.8, 1) lies in the triangle of the inner corner, the tip and the left corner at
        // weights 0.4, 0.4, 0.2.
        {{{0, 0, 0}, {1, 0.5f, 0}, {2, 0, 0}, {1, 2, 0}}, {1}, {{{0.8f, 1, 0}, 0.4f}}},
        // Probes in the notches between the spikes lie outside the polygon: their closest point
        // is on an edge from an inner corner to a tip whatever the cut (the fan's triangles
        // would cover them), at 0.72 and 0.4 of the inner corner.
        {{{2, 0, 0},
          {0.5f, 0.5f, 0},
          {0, 2, 0},
          {-0.5f, 0.5f, 0},
          {-2, 0, 0},
          {-0.5f, -0.5f, 0},
          {0, -2, 0},
          {0.5f, -0.5f, 0}},
         {1, 3, 5, 7},
         {{{1, 0.6f, 0}, 0.72f},
          {{-0.6f, 1, 0}, 0.72f},
          {{-1.5f, -0.5f, 0}, 0.4f},
          {{0.5f, -1.5f, 0}, 0.4f}}},
    };
    for (const Case& c : cases)
        for (size_t first = 0; first < c.corners.size(); ++first) {
            std::vector<int32_t> polygon;
            for (size_t k = 0; k < c.corners.size(); ++k)
                polygon.push_back(static_cast<int32_t>((first + k) % c.corners.size()));
            CModel source;
            test::makeModel(source, "concave.obj", c.corners, {polygon});
            std::vector<Vector3> d(c.corners.size());
            for (size_t v : c.raised)
                d[v] = {0, 0, 1};
            // Each probe a small upward triangle whose corner 0 is the probe.
            std::vector<Vector3> positions;
            Faces faces;
            for (const Probe& probe : c.probes) {
                const auto at = static_cast<int32_t>(positions.size());
                positions.insert(positions.end(), {probe.at,
                                                   {probe.at.x + 0.01f, probe.at.y, 0},
                                                   {probe.at.x, probe.at.y + 0.01f, 0}});
                faces.push_back({at, at + 1, at + 2});
            }
            CModel target;
            test::makeModel(target, "probes.obj", positions, faces);
            TransferOptions options;
            options.fill = false;
            const TransferResult result =
                transferMorphTargets(source, {recordOf(source, d)}, target, options);
            ASSERT_TRUE(result) << result.error;
            const std::vector<Vector3> moved = displacementsOf(result.records[0], positions.size());
            for (size_t p = 0; p < c.probes.size(); ++p)
                EXPECT_NEAR(moved[3 * p].z, c.probes[p].dz, 1e-5)
                    << c.corners.size() << " corners from " << first << ", probe " << p;
        }
}

// The two kinds of cases the angle limit meets. Lips: two sheets 0.004 apart, the upper facing
// down and rising by 0.1, the lower facing up and moving down by 1; target vertices of the
// upper lip (facing down) lying nearer the lower lip keep the upper lip's move. Floating off: a
// vertex 0.05 above a square that moves up by 1, its normal turned down (an offset copy folded
// over), whose only sheet within the angle is a still square 1 below: it takes the nearest square's
// move, as the plain closest point does.
TEST(Transfer, TheAngleLimitKeepsTheLipsApartButNotAFarSheet) {
    const std::vector<Vector3> sheets = {
        {0, 0.002f, 0},  {0, 0.002f, 1},  {1, 0.002f, 1},  {1, 0.002f, 0},
        {0, -0.002f, 0}, {1, -0.002f, 0}, {1, -0.002f, 1}, {0, -0.002f, 1},
    };
    CModel lips;
    test::makeModel(lips, "lips.obj", sheets, {{0, 3, 2, 1}, {4, 7, 6, 5}});
    std::vector<Vector3> jaw(8, Vector3{0, 0.1f, 0});
    for (size_t v = 4; v < 8; ++v)
        jaw[v] = {0, -1, 0};
    // Upper-lip vertices at y = -0.0005, each a small triangle facing -y.
    std::vector<Vector3> positions;
    Faces faces;
    for (const float x : {0.3f, 0.6f}) {
        const auto at = static_cast<int32_t>(positions.size());
        positions.insert(positions.end(),
                         {{x, -0.0005f, 0.5f}, {x + 0.01f, -0.0005f, 0.5f}, {x, -0.0005f, 0.51f}});
        faces.push_back({at, at + 1, at + 2});
    }
    CModel upper;
    test::makeModel(upper, "upper.obj", positions, faces);
    TransferOptions options;
    options.fill = false;
    const TransferResult kept = transferMorphTargets(lips, {recordOf(lips, jaw)}, upper, options);
    ASSERT_TRUE(kept) << kept.error;
    ASSERT_EQ(kept.records[0].indices.size(), 6u);
    for (const Vector3& delta : kept.records[0].deltas)
        EXPECT_NEAR(delta.y, 0.1f, 1e-6) << "an upper-lip vertex took the lower lip's move";
    options.maxAngleDegrees = 180;
    const TransferResult plain = transferMorphTargets(lips, {recordOf(lips, jaw)}, upper, options);
    ASSERT_TRUE(plain) << plain.error;
    EXPECT_NEAR(plain.records[0].deltas[0].y, -1, 1e-6); // as the plain closest point would

    CModel squares;
    test::makeModel(squares, "squares.obj",
                    {{0, 0, 0},
                     {1, 0, 0},
                     {1, 1, 0},
                     {0, 1, 0},
                     {0, 0, -1},
                     {0, 1, -1},
                     {1, 1, -1},
                     {1, 0, -1}},
                    {{0, 1, 2, 3}, {4, 5, 6, 7}});
    std::vector<Vector3> up(8);
    for (size_t v = 0; v < 4; ++v)
        up[v] = {0, 0, 1};
    CModel folded;
    test::makeModel(folded, "folded.obj",
                    {{0.5f, 0.5f, 0.05f}, {0.5f, 0.51f, 0.05f}, {0.51f, 0.5f, 0.05f}}, {{0, 1, 2}});
    options.maxAngleDegrees = 90;
    const TransferResult near =
        transferMorphTargets(squares, {recordOf(squares, up)}, folded, options);
    ASSERT_TRUE(near) << near.error;
    EXPECT_EQ(near.outOfReach, 0u);
    ASSERT_EQ(near.records[0].indices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(near.records[0].deltas[0], (Vector3{0, 0, 1}));
}

// The source has a hole of 4 x 4 cells; the target is the whole grid. The displacement dz = x is
// harmonic on the grid, so the fill must give the hole's vertices exactly their x.
TEST(Transfer, FillGivesOutOfReachVerticesTheBlendOfTheirNeighbours) {
    auto flat = [](float, float) {
        return 0.0f;
    };
    CModel source, target;
    makeGrid(source, 10, flat,
             [](int32_t i, int32_t j) { return !(i >= 3 && i <= 6 && j >= 3 && j <= 6); });
    makeGrid(target, 10, flat, [](int32_t, int32_t) { return true; });
    std::vector<Vector3> d;
    for (const Vector3& p : source.positions)
        d.push_back({0, 0, p.x});
    const MorphTarget record = recordOf(source, d);
    auto inHole = [](const Vector3& p) {
        return p.x > 0.35f && p.x < 0.65f && p.y > 0.35f && p.y < 0.65f;
    };

    TransferOptions options;
    options.maxDistance = 0.075f; // 0.05: the hole's vertices are 0.1 and more from any face
    TransferResult filled = transferMorphTargets(source, {record}, target, options);
    ASSERT_TRUE(filled) << filled.error;
    EXPECT_EQ(filled.outOfReach, 9u);
    EXPECT_EQ(filled.filled, 9u);
    const MorphTarget& out = filled.records[0];
    EXPECT_EQ(out.indices.size(), 110u); // all but the column at x = 0
    size_t holeVertices = 0;
    for (size_t m = 0; m < out.indices.size(); ++m) {
        const Vector3& p = target.positions[static_cast<size_t>(out.indices[m])];
        holeVertices += inHole(p) ? 1 : 0;
        EXPECT_NEAR(out.deltas[m].z, p.x, 1e-6) << out.indices[m];
        EXPECT_EQ(out.deltas[m].x, 0.0f);
    }
    EXPECT_EQ(holeVertices, 9u);
    EXPECT_NE(transferReport(filled).find("out of reach: 9/121 vertices, 9 filled\r\n"),
              std::string::npos);

    options.fill = false;
    TransferResult unfilled = transferMorphTargets(source, {record}, target, options);
    ASSERT_TRUE(unfilled) << unfilled.error;
    EXPECT_EQ(unfilled.records[0].indices.size(), 101u);
    for (int32_t v : unfilled.records[0].indices)
        EXPECT_FALSE(inHole(target.positions[static_cast<size_t>(v)])) << v;
    EXPECT_NE(transferReport(unfilled).find("out of reach: 9/121 vertices, left at 0\r\n"),
              std::string::npos);
}

} // namespace
} // namespace kalvex
