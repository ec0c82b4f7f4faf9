/*
 * Checks the steps that prepare a mesh for shading: bounds, face normals, links from each vertex
 * to the corners that use it, and clusters of similar normals at a vertex. The steps build on each
 * other: computeSmoothNormals needs face normals and vertex links, and cornerNormal needs the
 * clusters it leaves. hinge() and fan() run this chain on small models whose angles are known in
 * advance. The last test compares the clusters with a plain version of the rule near its angle
 * limit.
 */
#include "model/mesh_preparation.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace kalvex {
namespace {

// Radians in one degree: multiply to get radians, divide to get degrees.
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

Face polygon(std::vector<int32_t> corners) {
    Face face;
    // The size is read before the vector is moved from; the other order would lose it.
    face.cornerCount = static_cast<int32_t>(corners.size());
    face.positionIndices = std::move(corners);
    return face;
}

// Angle of a normal tilted about the x axis, measured from +z towards +y.
float tiltOf(const Vector3& n) {
    // The inverse of tilted(): that one puts the sine in y and the cosine in z. The length cancels
    // out, so n need not be a unit vector.
    return std::atan2(n.y, n.z) / kDegree;
}
Vector3 tilted(float degrees) {
    return {0, std::sin(degrees * kDegree), std::cos(degrees * kDegree)};
}

TEST(Normalize, ThresholdCases) {
    struct Case {
        Vector3 in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{1e-12f, 0, 0}, {0, 0, 0}},
        {{0, -2, 0}, {0, -1, 0}},
    };
    for (auto& c : cases) {
        Vector3 v = c.in;
        normalize(v);
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
        EXPECT_FLOAT_EQ(v.z, c.out.z);
    }
}

TEST(Bounds, EmptyModelLeavesOutputsAndCentreIsMidpoint) {
    CModel model;
    // Marker values, different for each output, show that an empty model writes neither of them.
    // The centre has no such way out and is zero.
    Vector3 min{7, 7, 7}, max{8, 8, 8};
    getBounds(model, min, max);
    EXPECT_EQ(min, (Vector3{7, 7, 7}));
    EXPECT_EQ(max, (Vector3{8, 8, 8}));
    EXPECT_EQ(boundsCentre(model), (Vector3{}));
    model.positions = {{1, -2, 3}, {-1, 4, 0}, {0, 0, 9}};
    getBounds(model, min, max);
    EXPECT_EQ(min, (Vector3{-1, -2, 0}));
    EXPECT_EQ(max, (Vector3{1, 4, 9}));
    // The middle of the box, not the mean of the points: z is (0 + 9) / 2 = 4.5, where the mean
    // would be 4.
    EXPECT_EQ(boundsCentre(model), (Vector3{0, 1, 4.5f}));
}

TEST(FaceNormals, SquareOrientationAndDegenerateFaces) {
    CModel model;
    model.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    // The square in both directions gives +z and -z. One corner, two corners and three on a line
    // span no area, so their normals are zero.
    model.faces = {polygon({0, 1, 2, 3}), polygon({3, 2, 1, 0}), polygon({1}), polygon({0, 1}),
                   polygon({0, 1, 4})};
    computeFaceNormals(model);
    // Faces without a direction get an entry too, which keeps each normal at the index of its
    // face.
    ASSERT_EQ(model.faceNormals.size(), 5u);
    EXPECT_EQ(model.faceNormals[0], (Vector3{0, 0, 1}));
    EXPECT_EQ(model.faceNormals[1], (Vector3{0, 0, -1}));
    EXPECT_EQ(model.faceNormals[2], (Vector3{}));
    EXPECT_EQ(model.faceNormals[3], (Vector3{}));
    EXPECT_EQ(model.faceNormals[4], (Vector3{})); // collinear
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(model.faces[static_cast<size_t>(i)].faceNormalIndex, i);
}

TEST(FaceNormals, RunningSumWeighsLaterCornersMore) {
    // A non-planar quad: corner normals differ, and the result is not their plain mean.
    CModel model;
    model.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}};
    model.faces = {polygon({0, 1, 2, 3})};
    computeFaceNormals(model);
    // Corner normals (0,-1,1), (-1,-1,1), (-1,0,1), (0,0,1), each added to the running normalized
    // sum; their plain mean would be (-0.367, -0.367, 0.855).
    const Vector3& n = model.faceNormals[0];
    EXPECT_NEAR(n.x, -0.293508f, 1e-6f);
    EXPECT_NEAR(n.y, -0.195831f, 1e-6f);
    EXPECT_NEAR(n.z, 0.935683f, 1e-6f);
}

TEST(VertexLinks, ListEveryCornerByFaceThenCorner) {
    CModel model;
    model.positions.resize(4);
    model.faces = {polygon({0, 1, 2}), polygon({2, 0, 2, 3})};
    buildVertexLinks(model);
    ASSERT_EQ(model.vertexLinks.size(), 4u);
    // Vertex 2 is used once by face 0 and twice by face 1, and a face that repeats a vertex is
    // listed once for each use. The second number is not the corner's place in the face, which
    // would be 2, 0 and 2.
    EXPECT_EQ(model.vertexLinks[2].corners, (std::vector<CornerRef>{{0, 0}, {1, 0}, {1, 0}}));
    EXPECT_EQ(model.vertexLinks[3].corners, (std::vector<CornerRef>{{1, 0}}));
    EXPECT_FALSE(model.vertexLinks[0].changed);
}

// Two triangles sharing the edge 0-1 along x; the second is folded by `fold` degrees.
CModel hinge(float foldDegrees) {
    CModel model;
    float s = std::sin(foldDegrees * kDegree), c = std::cos(foldDegrees * kDegree);
    // The first face points to +z. The second has the normal (0, s, c), tilted from +z by the fold
    // angle, so 0 degrees would leave both in one plane.
    model.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -c, s}};
    model.faces = {polygon({0, 1, 2}), polygon({1, 0, 3})};
    // The order matters: clustering reads the face normals through the links, so both must exist.
    // The false asks for all vertices, not just the changed ones.
    computeFaceNormals(model);
    buildVertexLinks(model);
    computeSmoothNormals(model, false);
    return model;
}

TEST(SmoothNormals, ThirtyDegreesShareAClusterNinetyDoNot) {
    CModel smooth = hinge(30);
    EXPECT_EQ(smooth.vertexLinks[0].clusters.size(), 1u);
    EXPECT_EQ(smooth.vertexLinks[0].corners[1].clusterIndex, 0);
    // Corner 0 of the first face and corner 1 of the second are the same vertex, so sharing a
    // cluster means having the same normal.
    EXPECT_EQ(cornerNormal(smooth, 0, 0), cornerNormal(smooth, 1, 1));

    CModel sharp = hinge(90);
    EXPECT_EQ(sharp.vertexLinks[0].clusters.size(), 2u);
    EXPECT_EQ(sharp.vertexLinks[0].corners[1].clusterIndex, 1);
    // Alone in its cluster, the corner keeps the plain normal of its face.
    EXPECT_EQ(cornerNormal(sharp, 0, 0), (Vector3{0, 0, 1}));
}

// One vertex shared by three faces whose normals are set to the given tilts.
CModel fan(std::vector<float> tilts) {
    CModel model;
    // Vertex 0 is shared and each face adds two of its own, 1 and 2 for the first, 3 and 4 for the
    // second. All positions stay zero because the normals are given directly; computed from these
    // points they would all be zero.
    model.positions.resize(1 + 2 * tilts.size());
    for (size_t i = 0; i < tilts.size(); ++i) {
        auto a = static_cast<int32_t>(1 + 2 * i);
        model.faces.push_back(polygon({0, a, a + 1}));
        model.faceNormals.push_back(tilted(tilts[i]));
    }
    buildVertexLinks(model);
    computeSmoothNormals(model, false);
    return model;
}

TEST(SmoothNormals, ClusterScanFollowsTheRunningNormal) {
    struct Case {
        std::vector<float> tilts;
        std::vector<int32_t> cornerClusters;
        std::vector<float> clusterTilts;
    } cases[] = {
        {{0, 30, 70}, {0, 0, 1}, {15, 70}}, // 70 is 55 from the running 15, though 40 from 30
        {{0, 60, 30}, {0, 1, 1}, {15, 45}}, // 30 joins both clusters and ends in the last
    };
    for (const Case& c : cases) {
        CModel model = fan(c.tilts);
        // Vertex 0 has one corner per face in face order, so corner r belongs to tilt r.
        const VertexLink& link = model.vertexLinks[0];
        ASSERT_EQ(link.clusters.size(), c.clusterTilts.size());
        for (size_t r = 0; r < c.cornerClusters.size(); ++r)
            EXPECT_EQ(link.corners[r].clusterIndex, c.cornerClusters[r]) << "corner " << r;
        for (size_t k = 0; k < c.clusterTilts.size(); ++k)
            EXPECT_NEAR(tiltOf(link.clusters[k].normal), c.clusterTilts[k], 1e-4)
                << "cluster " << k;
    }
}

TEST(SmoothNormals, ZeroNormalsJoinWithAngleZero) {
    CModel model;
    model.positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    model.faces = {polygon({0, 1, 2}), polygon({0, 1, 3})}; // the first is degenerate
    computeFaceNormals(model);
    buildVertexLinks(model);
    computeSmoothNormals(model, false);
    // An angle to a zero normal counts as 0, so the second face joins the cluster that the
    // degenerate one opened, and adding its normal to zero gives exactly +z.
    EXPECT_EQ(model.vertexLinks[0].clusters.size(), 1u);
    EXPECT_EQ(model.vertexLinks[0].clusters[0].normal, (Vector3{0, 0, 1}));
}

TEST(SmoothNormals, ChangedOnlyLeavesOtherVerticesUntouched) {
    CModel model = hinge(30);
    std::vector<VertexLink> before = model.vertexLinks;
    model.positions[3] = {0, 0, -1}; // fold the second face flat against the first: 90 degrees
    computeFaceNormals(model);
    // Vertex 1 lies on the fold as well and would also split into two clusters if it were
    // recomputed. It is not flagged, so its single old cluster shows that it was skipped.
    model.vertexLinks[0].changed = true;
    computeSmoothNormals(model, true);
    EXPECT_EQ(model.vertexLinks[0].clusters.size(), 2u);
    for (size_t v = 1; v < model.vertexLinks.size(); ++v)
        EXPECT_EQ(model.vertexLinks[v].clusters, before[v].clusters) << "vertex " << v;
    clearChangedFlags(model);
    EXPECT_FALSE(model.vertexLinks[0].changed);
}

TEST(CornerNormal, OutOfRangeOrUnpreparedGivesZero) {
    CModel model = hinge(30);
    Vector3 zero;
    // Both sides of each range are tried: the model has faces 0 and 1 with corners 0 to 2, so 2
    // and 3 are the first invalid indices.
    EXPECT_EQ(cornerNormal(model, -1, 0), zero);
    EXPECT_EQ(cornerNormal(model, 2, 0), zero);
    EXPECT_EQ(cornerNormal(model, 0, -1), zero);
    EXPECT_EQ(cornerNormal(model, 0, 3), zero);
    CModel unprepared;
    unprepared.positions = model.positions;
    unprepared.faces = model.faces;
    EXPECT_EQ(cornerNormal(unprepared, 0, 0), zero); // no links
    // Links alone are not enough: the corner names cluster 0, but the list of clusters is still
    // empty.
    buildVertexLinks(unprepared);
    EXPECT_EQ(cornerNormal(unprepared, 0, 0), zero); // no clusters
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

// The cluster rule written out plainly, to hold the optimised scan to it.
std::vector<NormalCluster> referenceClusters(const std::vector<Vector3>& normals, float angle,
                                             std::vector<int32_t>& cornerClusters) {
    auto len = [](const Vector3& v) {
        return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    };
    std::vector<NormalCluster> clusters;
    cornerClusters.assign(normals.size(), 0);
    for (size_t r = 0; r < normals.size(); ++r) {
        Vector3 n = normals[r];
        normalize(n);
        bool matched = false;
        const size_t existing = clusters.size();
        // There is no early exit: a corner joins each cluster within the angle and pulls its
        // normal, and the last one joined becomes the corner's index.
        for (size_t k = 0; k < existing && r > 0; ++k) {
            Vector3& c = clusters[k].normal;
            float p = len(n) * len(c);
            // A zero normal has no angle, so it counts as 0 and joins. If rounding lifts the
            // quotient above 1, acos gives NaN, the comparison below is false and the corner does
            // not join.
            float a = p == 0.0f ? 0.0f : std::acos((n.x * c.x + n.y * c.y + n.z * c.z) / p);
            // Strictly greater, so a corner exactly at the limit stays out.
            if (angle > a) {
                cornerClusters[r] = static_cast<int32_t>(k);
                // c refers to the stored cluster, so later corners are measured against the moved
                // normal, and their order affects the result.
                c = {c.x + n.x, c.y + n.y, c.z + n.z};
                normalize(c);
                matched = true;
            }
        }
        if (!matched) {
            cornerClusters[r] = static_cast<int32_t>(clusters.size());
            clusters.push_back({n});
        }
    }
    return clusters;
}

TEST(SmoothNormals, MatchThePlainRuleNearTheAngleLimit) {
    // Tilts within a few ulps of 45 degrees apart, where a shortcut on the cosine could differ.
    std::vector<float> offsets = {0.0f, 1e-7f, -1e-7f, 3e-6f, -3e-6f, 1e-4f, -1e-4f, 0.3f};
    for (float a : offsets)
        for (float b : offsets) {
            // Several tilts lie about 45 degrees from another one, just under or over the limit
            // depending on a and b; 22.5 falls between the first two, where it may join more than
            // one cluster.
            std::vector<float> tilts = {0.0f, 45.0f + a, 90.0f + a + b, 45.0f - b, 22.5f + a};
            CModel model = fan(tilts);
            std::vector<Vector3> normals;
            // Made by the same function that fan() uses, so both sides start from identical bits;
            // the clusters are then compared exactly, without a tolerance.
            for (float t : tilts)
                normals.push_back(tilted(t));
            std::vector<int32_t> expectedCorners;
            // The reference compares this limit with the result of acos, so smoothAngle is in
            // radians.
            auto expected = referenceClusters(normals, model.smoothAngle, expectedCorners);
            const VertexLink& link = model.vertexLinks[0];
            EXPECT_EQ(link.clusters, expected) << a << " " << b;
            for (size_t r = 0; r < tilts.size(); ++r)
                EXPECT_EQ(link.corners[r].clusterIndex, expectedCorners[r]) << a << " " << b;
        }
}

} // namespace
} // namespace kalvex
