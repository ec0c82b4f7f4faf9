#include "morph/position_map.h"
#include "test_models.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace kalvex {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Positions on a lattice of spacing exactly T (so neighbours are exactly T apart and match
// nothing but themselves), each one twice (duplicates), shuffled, plus jittered copies within
// and just beyond T.
std::vector<Vector3> latticeWithDuplicates(float t, std::mt19937& random) {
    std::vector<Vector3> points;
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y)
            for (int z = 0; z <= 2; ++z) {
                Vector3 p{x * t, y * t, z * t};
                points.push_back(p);
                points.push_back(p);
            }
    std::uniform_real_distribution<float> jitter(-1.2f * t, 1.2f * t);
    for (int i = 0; i < 200; ++i) {
        Vector3 p = points[static_cast<size_t>(i) % points.size()];
        points.push_back({p.x + jitter(random), p.y + jitter(random), p.z + jitter(random)});
    }
    std::shuffle(points.begin(), points.end(), random);
    return points;
}

std::vector<Vector3> queriesAround(const std::vector<Vector3>& points, float t,
                                   std::mt19937& random) {
    std::vector<Vector3> queries = points;
    std::uniform_real_distribution<float> jitter(-1.5f * t, 1.5f * t);
    for (const Vector3& p : points) {
        queries.push_back({p.x + jitter(random), p.y, p.z});
        queries.push_back({p.x + t, p.y, p.z}); // exactly T away on one axis
        queries.push_back({p.x + jitter(random), p.y + jitter(random), p.z + jitter(random)});
    }
    queries.push_back({1e6f, 1e6f, 1e6f});
    return queries;
}

TEST(PositionMap, GridGivesTheFullScanMapOnLatticesAndDuplicates) {
    std::mt19937 random(7);
    for (float t : {0.25f, 0.1f, 0.0004f, 3.0f}) {
        std::vector<Vector3> points = latticeWithDuplicates(t, random);
        std::vector<Vector3> queries = queriesAround(points, t, random);
        std::vector<int32_t> expected = positionMapFullScan(points, queries, t);
        EXPECT_EQ(positionMapGrid(points, queries, t), expected) << "T = " << t;
        EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](int32_t j) { return j >= 0; }),
                  0);
    }
}

// Enough stored positions that the look-ups run in ranges on several threads.
TEST(PositionMap, ManyStoredPositionsGiveTheFullScanMap) {
    std::mt19937 random(11);
    const float t = 0.1f;
    std::vector<Vector3> points = latticeWithDuplicates(t, random);
    std::vector<Vector3> queries;
    while (queries.size() < 50000) {
        std::vector<Vector3> more = queriesAround(points, t, random);
        queries.insert(queries.end(), more.begin(), more.end());
    }
    EXPECT_EQ(positionMapGrid(points, queries, t), positionMapFullScan(points, queries, t));
}

// The full scan's rule over only the positions within 2T on x, found in an x-sorted order: a
// reference quick enough for every query against a large model whose x values are spread out.
std::vector<int32_t> slabScan(const std::vector<Vector3>& points,
                              const std::vector<Vector3>& queries, float t) {
    std::vector<int32_t> byX(points.size());
    for (size_t j = 0; j < points.size(); ++j)
        byX[j] = static_cast<int32_t>(j);
    auto x = [&](int32_t j) {
        return points[static_cast<size_t>(j)].x;
    };
    std::sort(byX.begin(), byX.end(), [&](int32_t a, int32_t b) { return x(a) < x(b); });
    std::vector<int32_t> map;
    for (const Vector3& q : queries) {
        auto first = std::lower_bound(byX.begin(), byX.end(), double(q.x) - 2.0 * t,
                                      [&](int32_t j, double v) { return x(j) < v; });
        int32_t found = -1;
        for (auto it = first; it != byX.end() && x(*it) <= double(q.x) + 2.0 * t; ++it) {
            const Vector3& p = points[static_cast<size_t>(*it)];
            if (std::fabs(q.x - p.x) < t && std::fabs(q.y - p.y) < t && std::fabs(q.z - p.z) < t &&
                (found < 0 || *it < found))
                found = *it;
        }
        map.push_back(found);
    }
    return map;
}

// Enough model positions that the grid itself is built on several threads, scattered about one
// to a cell so that its table is nearly half full; some repeated and some exactly T beside
// another, shuffled so that copies lie far apart in index. Every position is queried, as it
// stands, exactly T away, halfway to its neighbour and jittered.
TEST(PositionMap, ManyModelPositionsGiveTheFullScanMap) {
    std::mt19937 random(13);
    const float t = 0.1f;
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    std::vector<Vector3> points(126000);
    for (Vector3& p : points)
        p = {coordinate(random), coordinate(random), coordinate(random)};
    for (size_t i = 0; i < 2500; ++i) {
        const Vector3 p = points[i];
        points.push_back(p);
        points.push_back({p.x, p.y, p.z + t});
    }
    std::shuffle(points.begin(), points.end(), random);
    std::vector<Vector3> queries;
    std::uniform_real_distribution<float> jitter(-1.5f * t, 1.5f * t);
    for (const Vector3& p : points) {
        queries.push_back(p);
        queries.push_back({p.x, p.y - t, p.z});     // exactly T away on one axis
        queries.push_back({p.x, p.y, p.z + t / 2}); // halfway to a neighbour T away
        queries.push_back({p.x + jitter(random), p.y + jitter(random), p.z + jitter(random)});
    }
    queries.push_back({1e6f, 1e6f, 1e6f});
    const std::vector<int32_t> expected = slabScan(points, queries, t);
    // the reference itself, against the full scan on a sample
    std::vector<Vector3> sample(queries.begin(), queries.begin() + 2000);
    ASSERT_EQ(positionMapFullScan(points, sample, t),
              std::vector<int32_t>(expected.begin(), expected.begin() + 2000));
    EXPECT_EQ(positionMapGrid(points, queries, t), expected);
}

TEST(PositionMap, ExactlyTApartDoesNotMatch) {
    const float t = 0.5f;
    std::vector<Vector3> points = {{0, 0, 0}, {0.5f, 0, 0}, {0.25f, 0, 0}};
    std::vector<Vector3> queries = {{0.5f, 0, 0}, {-0.5f, 0, 0}, {0.7f, 0.49f, 0}};
    std::vector<int32_t> expected = {1, -1, 1};
    EXPECT_EQ(positionMapFullScan(points, queries, t), expected);
    EXPECT_EQ(positionMapGrid(points, queries, t), expected);
}

TEST(PositionMap, FirstMatchIsTheLowestIndex) {
    std::vector<Vector3> points = {{5, 5, 5}, {1.05f, 1, 1}, {1, 1, 1}, {0.95f, 1, 1}};
    std::vector<Vector3> queries = {{1, 1, 1}};
    EXPECT_EQ(positionMapGrid(points, queries, 0.1f), std::vector<int32_t>{1});
}

TEST(PositionMap, NearestIsTheClosestWithinTTiesToTheLowerIndex) {
    std::vector<Vector3> points = {{5, 5, 5},     {1.05f, 1, 1}, {1, 1.02f, 1},
                                   {1, 1, 1.02f}, {0.99f, 1, 1}, {1, 1, 1.2f}};
    std::vector<Vector3> queries = {{1, 1, 1}, {1, 1, 1.15f}, {1, 1.01f, 1.01f}, {3, 3, 3}};
    // 1 to 4 lie within T of (1, 1, 1), 4 nearest; 5 alone near the second query; 2 and 3 as
    // near the third.
    const std::vector<int32_t> expected = {4, 5, 2, -1};
    EXPECT_EQ(nearestPositions(points, queries, 0.1f), expected);
    EXPECT_EQ(nearestPositionsFullScan(points, queries, 0.1f), expected);
}

TEST(PositionMap, ZeroOrNaNToleranceMatchesNothing) {
    std::vector<Vector3> points = {{0, 0, 0}, {1, 1, 1}};
    for (float t : {0.0f, kNaN, -1.0f}) {
        EXPECT_EQ(positionMapGrid(points, points, t), (std::vector<int32_t>{-1, -1}));
        EXPECT_EQ(positionMapFullScan(points, points, t), (std::vector<int32_t>{-1, -1}));
    }
}

TEST(PositionMap, NonFiniteAndHugeCoordinatesAgreeWithTheFullScan) {
    std::vector<Vector3> points = {{kNaN, 0, 0}, {kInf, 0, 0},  {3e38f, -3e38f, 0},
                                   {1, 1, 1},    {-kInf, 1, 1}, {1e-30f, 0, 0}};
    std::vector<Vector3> queries = {{kNaN, 0, 0}, {kInf, 0, 0}, {3e38f, -3e38f, 0},
                                    {1, 1, 1},    {0, 0, 0},    {-3e38f, 3e38f, 3e38f}};
    for (float t : {0.001f, 1e-40f, 1e30f, 3e38f, kInf}) {
        EXPECT_EQ(positionMapGrid(points, queries, t), positionMapFullScan(points, queries, t))
            << "T = " << t;
    }
}

// Coordinates drawn from a few clustered values, nudged by a few ulps, with the odd extreme:
// many exact ties, near-ties and boundary cases for the strict per-axis rule.
TEST(PositionMap, GridGivesTheFullScanMapOnRandomNearTies) {
    std::mt19937 random(11);
    const float bases[] = {0.0f, -0.0f, 1.0f, 1.5f, -2.25f, 1e-3f, 1e7f, -3e38f, 1e-40f};
    auto coordinate = [&] {
        float v = bases[random() % std::size(bases)];
        for (unsigned n = random() % 4; n > 0; --n)
            v = std::nextafter(v, (random() & 1) ? 1e38f : -1e38f);
        if (random() % 50 == 0)
            v = (random() & 1) ? kNaN : kInf;
        return v;
    };
    for (int round = 0; round < 40; ++round) {
        std::vector<Vector3> points(200), queries(100);
        for (Vector3& p : points)
            p = {coordinate(), coordinate(), coordinate()};
        for (Vector3& q : queries)
            q = {coordinate(), coordinate(), coordinate()};
        const float tolerances[] = {1e-7f, 0.5f, 0.75f, 1e-3f, 2e-45f};
        for (float t : tolerances) {
            ASSERT_EQ(positionMapGrid(points, queries, t), positionMapFullScan(points, queries, t))
                << "round " << round << ", T = " << t;
            ASSERT_EQ(nearestPositions(points, queries, t),
                      nearestPositionsFullScan(points, queries, t))
                << "round " << round << ", T = " << t;
        }
    }
}

TEST(PositionMap, BuildPositionMapUsesModelOneAndTheDistanceFactor) {
    MorphDocument doc;
    test::makeModel(doc.model1, "m1", {{0, 0, 0}, {10, 0, 0}, {10, 10, 10}, {0.0005f, 0, 0}}, {});
    MorphTarget record;
    record.vertices = {{0.0005f, 0, 0}, {10, 10, 10.0005f}, {3, 3, 3}};
    doc.MTList.push_back(record);
    // T = 30 * 0.0001 / 3 = 0.001
    buildPositionMap(doc, 0);
    EXPECT_EQ(doc.MTList[0].positionMap, (std::vector<int32_t>{0, 2, -1}));
    doc.distanceFactor = 0.0f;
    buildPositionMap(doc, 0);
    EXPECT_EQ(doc.MTList[0].positionMap, (std::vector<int32_t>{-1, -1, -1}));
}

} // namespace
} // namespace kalvex
