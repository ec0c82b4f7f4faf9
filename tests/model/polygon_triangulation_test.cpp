#include "model/polygon_triangulation.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kalvex {
namespace {

std::vector<int32_t> fanOf(size_t count) {
    std::vector<int32_t> fan;
    for (size_t k = 1; k + 1 < count; ++k)
        fan.insert(fan.end(), {0, static_cast<int32_t>(k), static_cast<int32_t>(k + 1)});
    return fan;
}

std::vector<int32_t> cut(const std::vector<Vector3>& corners) {
    PolygonTriangulator triangulator;
    std::vector<int32_t> out;
    triangulator.triangulate(corners.data(), corners.size(), out);
    return out;
}

// The corners turned so that the polygon starts at corner `first`.
std::vector<Vector3> startingAt(const std::vector<Vector3>& corners, size_t first) {
    std::vector<Vector3> turned;
    for (size_t k = 0; k < corners.size(); ++k)
        turned.push_back(corners[(first + k) % corners.size()]);
    return turned;
}

double crossZ(const Vector3& a, const Vector3& b, const Vector3& c) {
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Twice the area of a polygon in the z = 0 plane, counter-clockwise positive.
double shoelace(const std::vector<Vector3>& corners) {
    double sum = 0;
    for (size_t k = 0; k < corners.size(); ++k) {
        const Vector3& p = corners[k];
        const Vector3& q = corners[(k + 1) % corners.size()];
        sum += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return sum;
}

// An arrowhead: its corner 1 points inwards.
const std::vector<Vector3> kDart = {{0, 0, 0}, {1, 0.5f, 0}, {2, 0, 0}, {1, 2, 0}};
// A four-pointed star: tips on the axes at 2, inner corners on the diagonals.
const std::vector<Vector3> kStar = {{2, 0, 0},  {0.5f, 0.5f, 0},   {0, 2, 0},  {-0.5f, 0.5f, 0},
                                    {-2, 0, 0}, {-0.5f, -0.5f, 0}, {0, -2, 0}, {0.5f, -0.5f, 0}};
// A comb of three teeth, and an L.
const std::vector<Vector3> kComb = {{0, 0, 0}, {5, 0, 0}, {5, 3, 0}, {4, 3, 0},
                                    {4, 1, 0}, {3, 1, 0}, {3, 3, 0}, {2, 3, 0},
                                    {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};
const std::vector<Vector3> kEll = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0},
                                   {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

TEST(PolygonTriangulation, ConcavePolygonsAreCoveredExactlyFromAnyFirstCorner) {
    for (const auto* polygon : {&kDart, &kStar, &kComb, &kEll})
        for (size_t first = 0; first < polygon->size(); ++first) {
            const std::vector<Vector3> corners = startingAt(*polygon, first);
            const std::vector<int32_t> triangles = cut(corners);
            ASSERT_EQ(triangles.size(), 3 * (corners.size() - 2));
            double sum = 0;
            for (size_t t = 0; t < triangles.size(); t += 3) {
                const double doubled = crossZ(corners[static_cast<size_t>(triangles[t])],
                                              corners[static_cast<size_t>(triangles[t + 1])],
                                              corners[static_cast<size_t>(triangles[t + 2])]);
                EXPECT_GT(doubled, 0) << "a triangle outside or reversed, polygon of "
                                      << corners.size() << " from " << first;
                sum += doubled;
            }
            EXPECT_NEAR(sum, shoelace(corners), 1e-9) << corners.size() << " from " << first;
        }
}

TEST(PolygonTriangulation, ConvexAndDegeneratePolygonsAreTheFan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<Vector3>> fans = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, // a straight corner
        {{0, 0, 0}, {1, 0, 0.3f}, {1, 1, 0}, {0, 1, 0.3f}},      // convex, not planar
        {{0, 0, 0}, {0, 0, 1}, {1, 1, 1}, {1, 1, 0}},            // convex, upright
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},            // no area
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {1, 0.5f, 0}, {nan, 0, 0}, {1, 2, 0}}, // no normal to cut in
    };
    for (size_t c = 0; c < fans.size(); ++c)
        EXPECT_EQ(cut(fans[c]), fanOf(fans[c].size())) << c;
    EXPECT_TRUE(cut({{0, 0, 0}, {1, 0, 0}}).empty());
}

TEST(PolygonTriangulation, CutsInThePlaneOfTheNewellNormalWhateverItsWinding) {
    // The dart tilted out of every axis plane, clockwise and not quite planar: the triangles
    // still lie inside (the fan's first would not), with the polygon's own winding.
    std::vector<Vector3> tilted;
    for (const Vector3& p : kDart)
        tilted.push_back({p.x, 0.6f * p.y + (p.x == 1 && p.y == 2 ? 0.01f : 0), 0.8f * p.y});
    for (const bool reversed : {false, true}) {
        std::vector<Vector3> corners = tilted;
        if (reversed)
            corners = {tilted[0], tilted[3], tilted[2], tilted[1]};
        const std::vector<int32_t> triangles = cut(corners);
        ASSERT_EQ(triangles.size(), 6u);
        // The inner corner is in both triangles; each has the polygon's winding.
        const int32_t inner = reversed ? 3 : 1;
        for (size_t t = 0; t < 6; t += 3) {
            EXPECT_TRUE(triangles[t] == inner || triangles[t + 1] == inner ||
                        triangles[t + 2] == inner);
            const Vector3 &a = corners[static_cast<size_t>(triangles[t])],
                          &b = corners[static_cast<size_t>(triangles[t + 1])],
                          &c = corners[static_cast<size_t>(triangles[t + 2])];
            // The normal of the untilted dart's plane is (0, -0.8, 0.6).
            const double ny = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
            const double nz = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            EXPECT_EQ(-0.8 * ny + 0.6 * nz > 0, !reversed) << t;
        }
    }
}

// Hostile polygons end quickly with n - 2 triangles of their own corners: corners at random
// (crossing itself everywhere), and a comb of 1000 teeth (a reflex corner at every other).
TEST(PolygonTriangulation, PolygonsCrossingThemselvesOrLargeEndWithAllTheirTriangles) {
    uint32_t seed = 7;
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::vector<Vector3> scattered(1000);
    for (Vector3& p : scattered)
        p = {random(), random(), 0.001f * random()};
    std::vector<Vector3> comb;
    for (int t = 0; t < 500; ++t)
        comb.insert(comb.end(), {{2.0f * t, 0, 0}, {2.0f * t + 1, 10, 0}});
    comb.insert(comb.end(), {{1000, -1, 0}, {0, -1, 0}});
    std::reverse(comb.begin(), comb.end());
    for (const auto* polygon : {&scattered, &comb}) {
        const std::vector<int32_t> triangles = cut(*polygon);
        ASSERT_EQ(triangles.size(), 3 * (polygon->size() - 2));
        for (const int32_t slot : triangles)
            ASSERT_TRUE(slot >= 0 && static_cast<size_t>(slot) < polygon->size());
    }
    // The comb is simple: its triangles cover it exactly.
    const std::vector<int32_t> triangles = cut(comb);
    double sum = 0;
    for (size_t t = 0; t < triangles.size(); t += 3)
        sum += crossZ(comb[static_cast<size_t>(triangles[t])],
                      comb[static_cast<size_t>(triangles[t + 1])],
                      comb[static_cast<size_t>(triangles[t + 2])]);
    EXPECT_NEAR(sum, shoelace(comb), 1e-6 * std::fabs(shoelace(comb)));
}

} // namespace
} // namespace kalvex
