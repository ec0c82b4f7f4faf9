// The wrap onto another character: a 20k-vertex head-like source onto a 100k-vertex target of
// another topology (its own sphere grid, poles elsewhere) under a smooth warp, turned, scaled and
// moved, with 14 landmark pairs. Goal: at most 10 s.
#include "wrap/wrap.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>

namespace kalvex::bench {
namespace {

// Double precision for the shape formulas; values are rounded to float only when makeSphere stores
// them in the model.
struct Point {
    double x, y, z;
};

// Gives 1 at the centre c and about 0.61 at a distance of sigma, which must not be zero.
double gauss(const Point& p, const Point& c, double sigma) {
    const double dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    return std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * sigma * sigma));
}

// A head-like surface over unit directions u: an ellipsoid with a nose, brows, eye sockets and
// a chin (the face towards +z).
Point headPoint(Point u) {
    // The offset is a fraction of the radius, not a length. At u = (0, 0, 1) the nose gives 0.2
    // and the broad bump below it about 0.03, so the tip ends near z = 0.95 * 1.23 = 1.17, while
    // the back of the head stays at -0.95.
    double off = 0.2 * gauss(u, {0, 0, 1}, 0.12) + 0.08 * gauss(u, {0, -0.35, 0.9}, 0.25) +
                 0.06 * gauss(u, {0, -0.66, 0.75}, 0.15);
    // Running both signs of sx keeps the head symmetric in x: a socket is sunk and a brow raised
    // on each side.
    for (double sx : {-1.0, 1.0}) {
        off -= 0.07 * gauss(u, {0.36 * sx, 0.2, 0.85}, 0.12);
        off += 0.05 * gauss(u, {0.36 * sx, 0.42, 0.83}, 0.11);
    }
    const double r = 1 + off;
    return {0.78 * u.x * r, 1.12 * u.y * r, 0.95 * u.z * r};
}

// The warp: muzzle inflated, x1.2, turned 10 degrees about y, moved.
Point warped(const Point& p) {
    // The push is strongest, 0.09, around (0, -0.3, 1) and points away from (0, -0.3, 0). That
    // point lies inside the head, so length cannot be zero for a point of its surface.
    const double g = 0.09 * gauss(p, {0, -0.3, 1}, 0.3);
    const double length = std::sqrt(p.x * p.x + (p.y + 0.3) * (p.y + 0.3) + p.z * p.z);
    Point q = {p.x + g * p.x / length, p.y + g * (p.y + 0.3) / length, p.z + g * p.z / length};
    const double a = 10 * std::numbers::pi / 180;
    return {1.2 * (std::cos(a) * q.x + std::sin(a) * q.z) + 0.3, 1.2 * q.y + 0.1,
            1.2 * (std::cos(a) * q.z - std::sin(a) * q.x) + 0.2};
}

// A sphere grid of `segments` x (`rings` - 1) vertices and two poles along `axis` (0: x, 1: y),
// mapped through `place`.
template <class Place>
void makeSphere(CModel& model, int segments, int rings, int axis, const Place& place) {
    // t is the angle from the first pole and a the angle around the axis. The two axis choices
    // swap x and y, which mirrors the grid and so turns the winding of its faces round.
    auto vertex = [&](double t, double a) {
        const double s = std::sin(t), c = std::cos(t);
        Point u = axis == 1 ? Point{s * std::cos(a), c, s * std::sin(a)}
                            : Point{c, s * std::cos(a), s * std::sin(a)};
        const Point p = place(u);
        model.positions.push_back(
            {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    };
    // The face indices below count from 0, so the model must come in without positions: pole 0,
    // then the rings from index 1, then the second pole. With 200 segments and 100 rings that
    // makes 99 * 200 + 2 = 19,802 vertices.
    vertex(0, 0);
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            vertex(std::numbers::pi * r / rings, 2 * std::numbers::pi * s / segments);
    vertex(std::numbers::pi, 0);
    const auto last = static_cast<int32_t>(model.positions.size() - 1);
    // Valid for r from 1 to rings - 1. The modulo closes the seam: with 200 segments, ring(1, 200)
    // is vertex 1 again, the same as ring(1, 0).
    auto ring = [&](int r, int s) {
        return 1 + (r - 1) * segments + s % segments;
    };
    auto face = [&](std::initializer_list<int32_t> corners) {
        Face f;
        for (int32_t c : corners)
            f.positionIndices.push_back(c);
        model.faces.push_back(std::move(f));
    };
    for (int s = 0; s < segments; ++s)
        face({0, ring(1, s + 1), ring(1, s)});
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s)
            face({ring(r, s), ring(r, s + 1), ring(r + 1, s + 1), ring(r + 1, s)});
    for (int s = 0; s < segments; ++s)
        face({ring(rings - 1, s), ring(rings - 1, s + 1), last});
    // Wound counter-clockwise seen from outside, whichever axis the poles are on.
    double volume = 0;
    // Each face is split into a fan of triangles, and the sum of a . (b x d) is six times the
    // signed volume. As the surface is closed, the sign does not depend on where the origin lies,
    // so the moved target can be tested too. It is positive for poles on y and negative for poles
    // on x, whose faces are then reversed.
    for (const Face& f : model.faces) {
        const auto& c = f.positionIndices;
        const Vector3& a = model.positions[static_cast<size_t>(c[0])];
        for (size_t k = 1; k + 1 < c.size(); ++k) {
            const Vector3& b = model.positions[static_cast<size_t>(c[k])];
            const Vector3& d = model.positions[static_cast<size_t>(c[k + 1])];
            volume += a.x * (b.y * d.z - b.z * d.y) - a.y * (b.x * d.z - b.z * d.x) +
                      a.z * (b.x * d.y - b.y * d.x);
        }
    }
    if (volume < 0)
        for (Face& f : model.faces)
            std::reverse(f.positionIndices.begin(), f.positionIndices.end());
}

// A plain scan over all vertices, used only in the setup. On a tie the lowest index wins, and a
// model without positions gives 0.
int32_t nearestVertex(const CModel& model, const Point& p) {
    int32_t best = 0;
    double bestSquared = INFINITY;
    for (size_t v = 0; v < model.positions.size(); ++v) {
        const Vector3& q = model.positions[v];
        const double d =
            (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z);
        if (d < bestSquared) {
            bestSquared = d;
            best = static_cast<int32_t>(v);
        }
    }
    return best;
}

struct WrapInput {
    WrapInput() {
        makeSphere(source, 200, 100, 1, headPoint);                                    // 19,802
        makeSphere(target, 400, 251, 0, [](Point u) { return warped(headPoint(u)); }); // 100,002
        source.name = "source.obj";
        target.name = "target.obj";
        const Point places[] = {{0.2, 0.2, 0.9},    {0.52, 0.2, 0.78},  {-0.2, 0.2, 0.9},
                                {-0.52, 0.2, 0.78}, {0.36, 0.45, 0.83}, {-0.36, 0.45, 0.83},
                                {0.6, 0.42, 0.7},   {-0.6, 0.42, 0.7},  {0, 0.25, 1},
                                {0, 0, 1},          {0.2, -0.36, 0.9},  {-0.2, -0.36, 0.9},
                                {0, -0.3, 0.93},    {0, -0.7, 0.75}};
        for (Point u : places) {
            // The places are only rough directions, and headPoint expects unit length: (0, 0.25,
            // 1) has length 1.03.
            const double length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
            u = {u.x / length, u.y / length, u.z / length};
            const int32_t s = nearestVertex(source, headPoint(u));
            // The target vertex is sought from the source vertex actually chosen, not from the
            // ideal place. The pair is then off only by the target's own vertex spacing, not by
            // both.
            const Vector3& p = source.positions[static_cast<size_t>(s)];
            pairs.push_back({s, nearestVertex(target, warped({p.x, p.y, p.z})), 0});
        }
    }
    static const WrapInput& instance() {
        static const WrapInput input;
        return input;
    }
    CModel source, target;
    LandmarkPairs pairs;
};

void BM_Wrap20kOnto100k(benchmark::State& state) {
    const WrapInput& input = WrapInput::instance();
    // Kept outside the loop because the error check and the counters read the result of the last
    // pass.
    WrapResult result;
    for (auto _ : state) {
        result = wrapModel(input.source, input.target, input.pairs, {});
        benchmark::DoNotOptimize(result.positions.data());
    }
    if (!result)
        state.SkipWithError(result.error.c_str());
    state.counters["solves"] = static_cast<double>(result.steps);
    state.counters["factorisations"] = static_cast<double>(result.factorisations);
    state.counters["surface_p95"] = result.surfacePercentile95;
    state.counters["landmark_max"] = result.landmarkMax;
}
BENCHMARK(BM_Wrap20kOnto100k)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace kalvex::bench
