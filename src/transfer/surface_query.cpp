#include "transfer/surface_query.h"

#include "base/parallel_for.h"
#include "model/polygon_triangulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <embree3/rtcore.h>
#include <limits>
#include <memory>
#include <thread>

namespace kalvex {
namespace {

struct Point3 {
    double x, y, z;
};

Point3 toPoint(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Point3 operator-(const Point3& a, const Point3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const Point3& a, const Point3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point3 cross(const Point3& a, const Point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The unit vector of v in float, or zero when v has no usable length.
Vector3 unitOrZero(const Point3& v) {
    const double length = std::sqrt(dot(v, v));
    if (!(length > 1e-30) || !std::isfinite(length))
        return {};
    return {static_cast<float>(v.x / length), static_cast<float>(v.y / length),
            static_cast<float>(v.z / length)};
}

// Barycentric weights of the point of triangle abc closest to p (Ericson, Real-Time Collision
// Detection 5.1.5), by region: a corner, an edge or the inside.
std::array<double, 3> closestWeights(const Point3& p, const Point3& a, const Point3& b,
                                     const Point3& c) {
    const Point3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return {1, 0, 0};
    const Point3 bp = p - b;
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return {0, 1, 0};
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        const double v = d1 / (d1 - d3);
        return {1 - v, v, 0};
    }
    const Point3 cp = p - c;
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return {0, 0, 1};
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const double w = d2 / (d2 - d6);
        return {1 - w, 0, w};
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return {0, 1 - w, w};
    }
    const double denominator = 1 / (va + vb + vc);
    const double v = vb * denominator, w = vc * denominator;
    return {1 - v - w, v, w};
}

// chunk(begin, end) over [0, count) in ranges of `size`, on every hardware thread: the pass
// has the machine to itself.
template <class Chunk> void forEachChunk(size_t count, size_t size, const Chunk& chunk) {
    const int threads = hardwareThreadCount();
    forEachIndex((count + size - 1) / size, threads,
                 [&](size_t c) { chunk(c * size, std::min(count, (c + 1) * size)); });
}

// first[i] = count(0) + ... + count(i - 1) for i <= n, in parallel: chunk totals, their running
// sum, then each chunk's own.
template <class Count> std::vector<size_t> offsets(size_t n, const Count& count) {
    constexpr size_t kSize = 4096;
    const size_t chunks = (n + kSize - 1) / kSize;
    std::vector<size_t> first(n + 1, 0), chunkFirst(chunks + 1, 0);
    forEachChunk(n, kSize, [&](size_t begin, size_t end) {
        size_t total = 0;
        for (size_t i = begin; i < end; ++i)
            total += count(i);
        chunkFirst[begin / kSize + 1] = total;
    });
    for (size_t c = 0; c < chunks; ++c)
        chunkFirst[c + 1] += chunkFirst[c];
    forEachChunk(n, kSize, [&](size_t begin, size_t end) {
        size_t at = chunkFirst[begin / kSize];
        for (size_t i = begin; i < end; ++i) {
            at += count(i);
            first[i + 1] = at;
        }
    });
    return first;
}

struct DeviceRelease {
    void operator()(RTCDevice device) const { rtcReleaseDevice(device); }
};
struct SceneRelease {
    void operator()(RTCScene scene) const { rtcReleaseScene(scene); }
};
using Device = std::unique_ptr<RTCDeviceTy, DeviceRelease>;
using Scene = std::unique_ptr<RTCSceneTy, SceneRelease>;

// What one query reads and what it has found so far.
struct QueryState {
    const std::vector<Vector3>* positions;
    const SourceTriangles* triangles;
    Point3 point;
    Point3 normal;
    bool checkAngle;
    double minCosine;
    double limit;
    bool limited; // a finite limit: without one the distance needs no root
    double bestSquared = std::numeric_limits<double>::infinity();
    uint32_t bestTriangle = 0;
    std::array<double, 3> bestWeights{};
    bool found = false;
};

std::string deviceErrorText(RTCError code) {
    switch (code) {
    case RTC_ERROR_OUT_OF_MEMORY:
        return "out of memory";
    case RTC_ERROR_UNSUPPORTED_CPU:
        return "this processor is not supported";
    default:
        return "error code " + std::to_string(static_cast<int>(code));
    }
}

// The BVH over the triangles; null with `error` set when Embree fails.
Scene buildScene(RTCDevice device, const CModel& source, const SourceTriangles& triangles,
                 std::string& error) {
    Scene scene(rtcNewScene(device));
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                3 * sizeof(float), source.positions.size()));
    auto* indices = static_cast<uint32_t*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                3 * sizeof(uint32_t), triangles.list.size()));
    if (vertices && indices) {
        for (size_t i = 0; i < source.positions.size(); ++i) {
            // No triangle uses a non-finite position; zero keeps the buffer clean.
            const Vector3& p = isFinite(source.positions[i]) ? source.positions[i] : Vector3{};
            vertices[3 * i] = p.x;
            vertices[3 * i + 1] = p.y;
            vertices[3 * i + 2] = p.z;
        }
        for (size_t t = 0; t < triangles.list.size(); ++t)
            for (size_t k = 0; k < 3; ++k)
                indices[3 * t + k] = static_cast<uint32_t>(triangles.list[t].corners[k]);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene.get(), geometry);
    }
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene.get());
    if (RTCError code = rtcGetDeviceError(device);
        code != RTC_ERROR_NONE || !vertices || !indices) {
        error = "the closest-point search could not be prepared: " + deviceErrorText(code);
        return nullptr;
    }
    return scene;
}

// Whether triangle t passes the normal test and lies within the limit; if so, it becomes the best
// when it is closer (or as close with a lower index) than the best so far.
bool consider(QueryState& state, uint32_t t) {
    const SourceTriangle& triangle = state.triangles->list[t];
    const Point3 normal = {triangle.normal[0], triangle.normal[1], triangle.normal[2]};
    if (state.checkAngle && dot(normal, state.normal) < state.minCosine)
        return false;
    const Point3 a = {triangle.first[0], triangle.first[1], triangle.first[2]};
    if (state.found) {
        // The distance to the triangle's plane is a lower bound: a triangle whose plane lies
        // farther than the best is passed over without the exact point. The margin covers the
        // rounding of the stored unit normal.
        const Point3 ap = state.point - a;
        const double plane = std::fabs(dot(normal, ap));
        const double margin = 1e-6 * (std::fabs(ap.x) + std::fabs(ap.y) + std::fabs(ap.z));
        if (plane - margin > 0 && (plane - margin) * (plane - margin) > state.bestSquared)
            return false;
    }
    const auto& corners = triangle.corners;
    const auto& positions = *state.positions;
    const Point3 b = toPoint(positions[static_cast<size_t>(corners[1])]);
    const Point3 c = toPoint(positions[static_cast<size_t>(corners[2])]);
    const std::array<double, 3> w = closestWeights(state.point, a, b, c);
    const Point3 q = {w[0] * a.x + w[1] * b.x + w[2] * c.x, w[0] * a.y + w[1] * b.y + w[2] * c.y,
                      w[0] * a.z + w[1] * b.z + w[2] * c.z};
    const Point3 d = q - state.point;
    const double squared = dot(d, d);
    if (state.limited && std::sqrt(squared) > state.limit)
        return false;
    if (state.found &&
        (squared > state.bestSquared || (squared == state.bestSquared && t > state.bestTriangle)))
        return false;
    state.found = true;
    state.bestSquared = squared;
    state.bestTriangle = t;
    state.bestWeights = w;
    return true;
}

// The search radius for the best so far, rounded up so that a tie at the same distance is still
// visited.
float radiusFor(const QueryState& state) {
    return std::nextafter(static_cast<float>(std::sqrt(state.bestSquared)),
                          std::numeric_limits<float>::max());
}

// Embree's callback per triangle near the query: candidates failing the normal test are passed
// over (the search goes on); a closer one shrinks the search radius. Ties go to the lower
// triangle index, so the match does not depend on the traversal order.
bool visitTriangle(RTCPointQueryFunctionArguments* args) {
    auto& state = *static_cast<QueryState*>(args->userPtr);
    if (!consider(state, args->primID))
        return false;
    const float radius = radiusFor(state);
    if (radius < args->query->radius) {
        args->query->radius = radius;
        return true;
    }
    return false;
}

// `hint`: a triangle likely near the point (the match of the point before it), tried first so
// that the search starts with a small radius; -1 for none.
SurfacePoint queryPoint(RTCScene scene, const CModel& source, const SourceTriangles& triangles,
                        const Vector3& point, const Vector3& normal, const SurfaceQuery& query,
                        int64_t& hint) {
    if (!isFinite(point))
        return {};
    QueryState state{&source.positions,
                     &triangles,
                     toPoint(point),
                     toPoint(normal),
                     !(normal.x == 0 && normal.y == 0 && normal.z == 0),
                     query.minCosine,
                     query.maxDistance,
                     std::isfinite(query.maxDistance)};
    RTCPointQuery sphere;
    sphere.x = point.x;
    sphere.y = point.y;
    sphere.z = point.z;
    sphere.time = 0;
    sphere.radius = std::isfinite(query.maxDistance)
                        ? std::nextafter(query.maxDistance, std::numeric_limits<float>::max())
                        : std::numeric_limits<float>::infinity();
    if (hint >= 0 && consider(state, static_cast<uint32_t>(hint)))
        sphere.radius = std::min(sphere.radius, radiusFor(state));
    RTCPointQueryContext context;
    rtcInitPointQueryContext(&context);
    rtcPointQuery(scene, &sphere, &context, visitTriangle, &state);
    if (!state.found)
        return {};
    // A best within the angle more than the reach farther than the nearest triangle at any
    // angle is no sheet of the point's own: the point floats off the surface where the target's
    // normal cannot be trusted (a crease offset past its curvature folds over), and takes the
    // nearest triangle instead. Within the reach, as between the lips, the angle holds.
    const double reached = std::sqrt(state.bestSquared);
    if (state.checkAngle && reached > query.angleReach) {
        QueryState plain = state;
        plain.checkAngle = false;
        plain.found = false;
        plain.bestSquared = std::numeric_limits<double>::infinity();
        const double within = reached - query.angleReach;
        sphere.radius = static_cast<float>(within);
        plain.limit = within;
        plain.limited = true;
        rtcInitPointQueryContext(&context);
        rtcPointQuery(scene, &sphere, &context, visitTriangle, &plain);
        if (plain.found && std::sqrt(plain.bestSquared) < within) {
            state.bestTriangle = plain.bestTriangle;
            state.bestWeights = plain.bestWeights;
        }
    }
    hint = state.bestTriangle;
    SurfacePoint match;
    match.corners = triangles.list[state.bestTriangle].corners;
    for (size_t k = 0; k < 3; ++k)
        match.weights[k] = static_cast<float>(state.bestWeights[k]);
    return match;
}

} // namespace

double minCosineFor(float degrees) {
    if (degrees == 90.0f)
        return 0.0;
    if (degrees >= 180.0f)
        return -2.0;
    return std::cos(static_cast<double>(degrees) * 3.14159265358979323846 / 180.0);
}

Vector3 blendAt(const SurfacePoint& at, const std::vector<Vector3>& values) {
    double x = 0, y = 0, z = 0;
    for (size_t k = 0; k < 3; ++k) {
        const Vector3& v = values[static_cast<size_t>(at.corners[k])];
        const double w = at.weights[k];
        x += w * v.x;
        y += w * v.y;
        z += w * v.z;
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

SourceTriangles sourceTriangles(const CModel& source) {
    const auto count = static_cast<int64_t>(source.positions.size());
    auto usable = [&](int32_t v) {
        return v >= 0 && v < count && isFinite(source.positions[static_cast<size_t>(v)]);
    };
    // Every triangle in its slot, in parallel (a polygon of n corners gives n - 2); those without
    // an area are dropped after.
    const std::vector<size_t> first = offsets(source.faces.size(), [&](size_t f) {
        return std::max<size_t>(source.faces[f].positionIndices.size(), 2) - 2;
    });
    SourceTriangles all;
    all.list.resize(first.back());
    forEachChunk(source.faces.size(), 4096, [&](size_t begin, size_t end) {
        PolygonTriangulator triangulator;
        std::vector<int32_t> slots;
        for (size_t f = begin; f < end; ++f) {
            const auto& c = source.faces[f].positionIndices;
            slots.clear();
            triangulator.triangulateFace(source, source.faces[f], slots);
            for (size_t t = 0; t < slots.size() / 3; ++t) {
                const int32_t i = c[static_cast<size_t>(slots[3 * t])];
                const int32_t j = c[static_cast<size_t>(slots[3 * t + 1])];
                const int32_t k = c[static_cast<size_t>(slots[3 * t + 2])];
                SourceTriangle& triangle = all.list[first[f] + t];
                triangle = {{i, j, k}, {0, 0, 0}, {0, 0, 0}};
                if (!usable(i) || !usable(j) || !usable(k))
                    continue;
                const Vector3& p = source.positions[static_cast<size_t>(i)];
                const Point3 a = toPoint(p);
                const Point3 b = toPoint(source.positions[static_cast<size_t>(j)]);
                const Point3 d = toPoint(source.positions[static_cast<size_t>(k)]);
                const Vector3 n = unitOrZero(cross(b - a, d - a));
                triangle.normal = {n.x, n.y, n.z};
                triangle.first = {p.x, p.y, p.z};
            }
        }
    });
    // A zero normal marks a triangle without an area (or with an unusable corner): its points
    // are those of its neighbours' edges.
    std::erase_if(all.list, [](const SourceTriangle& t) {
        return t.normal[0] == 0 && t.normal[1] == 0 && t.normal[2] == 0;
    });
    return all;
}

std::vector<Vector3> vertexNormals(const CModel& model) {
    const size_t count = model.positions.size();
    auto valid = [&](int32_t v) {
        return v >= 0 && static_cast<size_t>(v) < count &&
               isFinite(model.positions[static_cast<size_t>(v)]);
    };
    // Per face, in parallel: Newell's normal (the area-weighted normal of a polygon of any
    // corner count) and its corners copied to one flat table, each corner once, -1 for a face
    // without a normal; the sums then read only the flat tables.
    const std::vector<size_t> first = offsets(
        model.faces.size(), [&](size_t f) { return model.faces[f].positionIndices.size(); });
    std::vector<int32_t> corners(first.back());
    std::vector<Vector3> faceNormals(model.faces.size());
    forEachChunk(model.faces.size(), 4096, [&](size_t begin, size_t end) {
        for (size_t f = begin; f < end; ++f) {
            const auto& c = model.faces[f].positionIndices;
            int32_t* out = corners.data() + first[f];
            std::fill(out, out + c.size(), -1);
            if (c.size() < 3 || !std::all_of(c.begin(), c.end(), valid))
                continue;
            Point3 sum{0, 0, 0};
            for (size_t k = 0; k < c.size(); ++k) {
                const Point3 p = toPoint(model.positions[static_cast<size_t>(c[k])]);
                const Point3 q =
                    toPoint(model.positions[static_cast<size_t>(c[(k + 1) % c.size()])]);
                sum = {sum.x + (p.y - q.y) * (p.z + q.z), sum.y + (p.z - q.z) * (p.x + q.x),
                       sum.z + (p.x - q.x) * (p.y + q.y)};
            }
            faceNormals[f] = unitOrZero(sum);
            if (faceNormals[f].x == 0 && faceNormals[f].y == 0 && faceNormals[f].z == 0)
                continue;
            for (size_t k = 0; k < c.size(); ++k)
                if (std::find(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(k), c[k]) ==
                    c.begin() + static_cast<std::ptrdiff_t>(k))
                    out[k] = c[k]; // a corner used twice by one face counts once
        }
    });
    // The sums on every thread, each over its own range of vertices and reading every face in
    // order: each vertex adds its faces in face order, as one loop would.
    std::vector<Vector3> normals(count);
    const size_t ranges = std::min<size_t>(static_cast<size_t>(hardwareThreadCount()),
                                           std::max<size_t>(1, count / 16384));
    forEachIndex(ranges, static_cast<int>(ranges), [&](size_t r) {
        const size_t low = count * r / ranges, high = count * (r + 1) / ranges;
        std::vector<Point3> sums(high - low, Point3{0, 0, 0});
        for (size_t f = 0; f < model.faces.size(); ++f)
            for (size_t k = first[f]; k < first[f + 1]; ++k) {
                const auto v = static_cast<size_t>(corners[k]);
                if (corners[k] < 0 || v < low || v >= high)
                    continue;
                const Vector3& unit = faceNormals[f];
                Point3& sum = sums[v - low];
                sum = {sum.x + unit.x, sum.y + unit.y, sum.z + unit.z};
            }
        for (size_t j = low; j < high; ++j)
            normals[j] = unitOrZero(sums[j - low]);
    });
    return normals;
}

struct SurfaceSearch::Tree {
    Device device;
    Scene scene;
};

SurfaceSearch::SurfaceSearch(const CModel& source, const SourceTriangles& triangles)
    : source_(source), triangles_(triangles) {
    if (triangles.list.empty())
        return;
    tree_ = std::make_unique<Tree>();
    tree_->device.reset(rtcNewDevice(nullptr));
    if (!tree_->device) {
        error_ = "the closest-point search could not be started: " +
                 deviceErrorText(rtcGetDeviceError(nullptr));
        return;
    }
    tree_->scene = buildScene(tree_->device.get(), source, triangles, error_);
}

SurfaceSearch::~SurfaceSearch() {
    if (tree_) // the scene goes before its device
        tree_->scene.reset();
}

void SurfaceSearch::closestPoints(const std::vector<Vector3>& points,
                                  const std::vector<Vector3>& normals, const SurfaceQuery& query,
                                  const std::function<void(float)>& progress,
                                  std::vector<SurfacePoint>& matches) const {
    matches.assign(points.size(), SurfacePoint{});
    if (!tree_ || !tree_->scene || points.empty())
        return;
    RTCScene scene = tree_->scene.get();
    // Small chunks over every hardware thread in one go, with no wait between rounds; a chunk's
    // points are neighbours in the file most often, so each one's match is the next one's hint.
    // The calling thread reports the points done whenever it finishes a chunk.
    constexpr size_t kChunk = 1024;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<size_t> done{0};
    size_t reported = 0;
    const size_t step = std::max<size_t>(1, points.size() / 64);
    forEachIndex((points.size() + kChunk - 1) / kChunk, hardwareThreadCount(), [&](size_t chunk) {
        // Locals, not the shared captures: the loop would reload those after every query.
        const size_t first = chunk * kChunk, last = std::min(points.size(), first + kChunk);
        const Vector3* point = points.data();
        const Vector3* normal = normals.data();
        SurfacePoint* match = matches.data();
        const SurfaceQuery local = query;
        const CModel& source = source_;
        const SourceTriangles& triangles = triangles_;
        int64_t hint = -1;
        for (size_t i = first; i < last; ++i)
            match[i] = queryPoint(scene, source, triangles, point[i], normal[i], local, hint);
        const size_t finished = done.fetch_add(last - first) + (last - first);
        if (progress && std::this_thread::get_id() == caller && finished - reported >= step) {
            reported = finished;
            progress(static_cast<float>(finished) / static_cast<float>(points.size()));
        }
    });
    if (progress)
        progress(1.0f);
}

} // namespace kalvex
