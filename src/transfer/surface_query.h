#pragma once
// The closest point on a source surface for many query points, with a distance limit and a normal
// test: the pass of the morph-target transfer. The surface is every polygon of the source cut as
// PolygonTriangulator cuts it; triangles with a corner outside the positions, a non-finite
// coordinate or no area take no part. Exact closest points on the triangles (Embree's BVH point
// query).

#include "model/model.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kalvex {

// Where a query point meets the surface: the source vertices of the triangle and the barycentric
// weights of the closest point in it. corners[0] < 0: no candidate triangle.
struct SurfacePoint {
    std::array<int32_t, 3> corners{-1, -1, -1};
    std::array<float, 3> weights{};

    bool reached() const { return corners[0] >= 0; }
};

// The values at a surface point: the barycentric blend of `values` at its triangle's corners.
Vector3 blendAt(const SurfacePoint& at, const std::vector<Vector3>& values);

// The largest angle between a query point's normal and a candidate's, by default.
inline constexpr float kDefaultMaxAngle = 90.0f;
// The reach of the normal test by default, a factor of the source's mean box edge.
inline constexpr float kAngleReachFactor = 0.01f;
// SurfaceQuery::minCosine for an angle in degrees: exactly 0 at 90, so that perpendicular faces
// are candidates there; every face at 180.
double minCosineFor(float degrees);

struct SurfaceQuery {
    // Candidate triangles lie within this distance of the point (inclusive); infinity: no limit.
    float maxDistance = 0;
    // ... and have a unit normal n with n . normal >= minCosine, where `normal` is the query
    // point's own normal. A point whose normal is zero takes every triangle.
    double minCosine = 0;
    // The reach of the normal test: a point whose best candidate lies more than this farther
    // than the nearest triangle at any angle takes that triangle instead.
    float angleReach = std::numeric_limits<float>::infinity();
};

// The source's triangles as the pass sees them: what the normal and plane tests read sits
// together, so that most candidates cost one memory access.
struct SourceTriangle {
    std::array<int32_t, 3> corners;
    std::array<float, 3> normal; // unit
    std::array<float, 3> first;  // the position of corners[0]
};
struct SourceTriangles {
    std::vector<SourceTriangle> list;
};
SourceTriangles sourceTriangles(const CModel& source);

// Unit vertex normals: the normalised sum of the unit normals of the faces that use the vertex
// (each face once); zero for a vertex that no face with an area uses.
std::vector<Vector3> vertexNormals(const CModel& model);

// The BVH over the source's triangles (Embree), built on construction on the library's threads;
// `source` and `triangles` must outlive it.
class SurfaceSearch {
public:
    SurfaceSearch(const CModel& source, const SourceTriangles& triangles);
    ~SurfaceSearch();
    SurfaceSearch(const SurfaceSearch&) = delete;
    SurfaceSearch& operator=(const SurfaceSearch&) = delete;

    // Why the tree could not be built; empty when it is ready (or there are no triangles).
    const std::string& error() const { return error_; }

    // The match of every point (with its normal), on all hardware threads. `progress`
    // (optional) is called on the calling thread with the fraction done.
    void closestPoints(const std::vector<Vector3>& points, const std::vector<Vector3>& normals,
                       const SurfaceQuery& query, const std::function<void(float)>& progress,
                       std::vector<SurfacePoint>& matches) const;

private:
    struct Tree;
    const CModel& source_;
    const SourceTriangles& triangles_;
    std::unique_ptr<Tree> tree_;
    std::string error_;
};

} // namespace kalvex
