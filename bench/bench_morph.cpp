// Morph-target speed goals, each beside its baseline in the same run:
// - the position map on a spatial grid against the straightforward full scan (goal: >= 100x), and
//   the map of the whole-process grid (1M shuffled positions, 300k stored);
// - one trackbar step (applyMorphTargets with a new weight, normals included) against the floor
//   of its work: the moved vertices' positions written once and the normals of the faces that use
//   them computed once, measured beside it (goal: at most 3x; the counter x_floor);
// - mirroring a record of a 1M-vertex symmetric mesh against the partner search alone, a
//   position map of every reflected vertex (goal: at most 2x), and splitting it.
#include "bench/mesh_generator.h"
#include "model/mesh_preparation.h"
#include "morph/application.h"
#include "morph/position_map.h"
#include "morph/split.h"
#include "transfer/mirror.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>

namespace kalvex::bench {
namespace {

// About 200k positions (447 x 447) in shuffled order, and every fourth of the unshuffled grid as
// the stored source positions of a morph target.
struct PositionMapInput {
    std::vector<Vector3> positions;
    std::vector<Vector3> stored;
    float tolerance = 0;
};

const PositionMapInput& positionMapInput() {
    static const PositionMapInput input = [] {
        PositionMapInput in;
        CModel grid;
        makeGrid(grid, 446, false);
        for (size_t i = 0; i < grid.positions.size(); i += 4)
            in.stored.push_back(grid.positions[i]);
        in.tolerance = matchTolerance(grid, 0.0001f);
        in.positions = grid.positions;
        std::shuffle(in.positions.begin(), in.positions.end(), std::mt19937(42));
        return in;
    }();
    return input;
}

void BM_PositionMapFullScan200k(benchmark::State& state) {
    const PositionMapInput& in = positionMapInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(positionMapFullScan(in.positions, in.stored, in.tolerance));
    state.counters["positions"] = static_cast<double>(in.positions.size());
    state.counters["stored"] = static_cast<double>(in.stored.size());
}
BENCHMARK(BM_PositionMapFullScan200k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PositionMapGrid200k(benchmark::State& state) {
    const PositionMapInput& in = positionMapInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(positionMapGrid(in.positions, in.stored, in.tolerance));
    state.counters["positions"] = static_cast<double>(in.positions.size());
    state.counters["stored"] = static_cast<double>(in.stored.size());
}
BENCHMARK(BM_PositionMapGrid200k)->Unit(benchmark::kMillisecond);

// The whole-process grid of bench/whole_process.sh: 1M positions in shuffled order, and the
// 30 % of them in the first columns, in grid order, as the stored source positions of a record
// (what `apply --by-position` matches on shuffled.obj).
const PositionMapInput& positionMapInput1M() {
    static const PositionMapInput input = [] {
        PositionMapInput in;
        CModel grid;
        makeGrid(grid, 1000, false);
        for (const Vector3& p : grid.positions)
            if (p.x < 3.0f)
                in.stored.push_back(p);
        in.tolerance = matchTolerance(grid, 0.0001f);
        in.positions = grid.positions;
        std::shuffle(in.positions.begin(), in.positions.end(), std::mt19937(13));
        return in;
    }();
    return input;
}

// ns_per_position: the map's time over the model's positions, which it reads once to build.
void BM_PositionMapGrid1M(benchmark::State& state) {
    const PositionMapInput& in = positionMapInput1M();
    for (auto _ : state)
        benchmark::DoNotOptimize(positionMapGrid(in.positions, in.stored, in.tolerance));
    state.counters["positions"] = static_cast<double>(in.positions.size());
    state.counters["stored"] = static_cast<double>(in.stored.size());
    state.counters["ns_per_position"] = benchmark::Counter(
        static_cast<double>(in.positions.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PositionMapGrid1M)->Unit(benchmark::kMillisecond);

// A 1M-vertex grid in model 1 and a morph target that moves the 30% of its vertices in the band
// of the first 30% of columns, applied once so that the steps measured are trackbar steps.
struct TrackbarInput {
    MorphDocument doc;
};

TrackbarInput& trackbarInput() {
    static TrackbarInput input = [] {
        TrackbarInput in;
        CModel& m1 = in.doc.model1;
        makeGrid(m1, 999, false);
        computeFaceNormals(m1);
        buildVertexLinks(m1);
        computeSmoothNormals(m1, false);
        MorphTarget record;
        record.name = "band";
        record.basept = static_cast<int32_t>(m1.positions.size());
        const int32_t side = 1000;
        for (int32_t j = 0; j < side; ++j)
            for (int32_t i = 0; i < side * 3 / 10; ++i) {
                int32_t v = j * side + i;
                record.indices.push_back(v);
                record.vertices.push_back(m1.positions[static_cast<size_t>(v)]);
                record.deltas.push_back({0.01f * static_cast<float>(i % 7), 0.02f, 0.3f});
            }
        updateMaxDelta(record);
        in.doc.MTList.push_back(std::move(record));
        in.doc.rebuildApplied = true;
        applyMorphTargets(in.doc, 0.05f);
        return in;
    }();
    return input;
}

// Milliseconds of the fastest of five copies of model 1's positions, measured now.
double positionsCopyMilliseconds(const TrackbarInput& in) {
    std::vector<Vector3> copy(in.doc.model1.positions.size());
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::copy(in.doc.model1.positions.begin(), in.doc.model1.positions.end(), copy.begin());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// The floor's own model: model 2 as the steps leave it, and the faces that use a moved vertex.
struct TrackbarFloor {
    CModel model;
    std::vector<int32_t> faces;
};

TrackbarFloor& trackbarFloor() {
    static TrackbarFloor floor = [] {
        TrackbarFloor f;
        const TrackbarInput& in = trackbarInput();
        f.model.assign(in.doc.model2);
        std::vector<uint8_t> listed(f.model.faces.size(), 0);
        for (const int32_t v : in.doc.MTList[0].indices)
            for (const CornerRef& corner : f.model.vertexLinks[static_cast<size_t>(v)].corners)
                if (!listed[static_cast<size_t>(corner.faceIndex)]) {
                    listed[static_cast<size_t>(corner.faceIndex)] = 1;
                    f.faces.push_back(corner.faceIndex);
                }
        return f;
    }();
    return floor;
}

// One pass of the floor at `weight`.
void trackbarFloorPass(TrackbarFloor& floor, const MorphTarget& record,
                       const std::vector<Vector3>& base, float weight) {
    std::vector<Vector3>& positions = floor.model.positions;
    const double w = weight;
    for (size_t m = 0; m < record.indices.size(); ++m) {
        const auto v = static_cast<size_t>(record.indices[m]);
        const Vector3& d = record.deltas[m];
        positions[v] = {static_cast<float>(w * d.x + base[v].x),
                        static_cast<float>(w * d.y + base[v].y),
                        static_cast<float>(w * d.z + base[v].z)};
    }
    computeFaceNormals(floor.model, floor.faces);
    benchmark::DoNotOptimize(floor.model.faceNormals.data());
    benchmark::ClobberMemory();
}

// Milliseconds of the fastest of five floor passes, measured now.
double trackbarFloorMilliseconds(const TrackbarInput& in) {
    TrackbarFloor& floor = trackbarFloor();
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        trackbarFloorPass(floor, in.doc.MTList[0], in.doc.model1.positions, 0.05f * (i + 1));
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// x_floor: the mean step against the floor measured beside it (x_copy: against the positions
// copy, the earlier yardstick).
void BM_TrackbarStep1M(benchmark::State& state) {
    TrackbarInput& in = trackbarInput();
    const double floor = trackbarFloorMilliseconds(in);
    const double copy = positionsCopyMilliseconds(in);
    int step = 0;
    double total = 0;
    for (auto _ : state) {
        step = (step + 1) % 21;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(applyMorphTargets(in.doc, static_cast<float>(step) / 20.0f));
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    state.counters["moved"] = static_cast<double>(in.doc.MTList[0].indices.size());
    state.counters["floor_ms"] = floor;
    state.counters["x_floor"] = total / static_cast<double>(state.iterations()) / floor;
    state.counters["copy_ms"] = copy;
    state.counters["x_copy"] = total / static_cast<double>(state.iterations()) / copy;
}
BENCHMARK(BM_TrackbarStep1M)->Unit(benchmark::kMillisecond);

// The floor itself, as a row of its own.
void BM_TrackbarStepFloor1M(benchmark::State& state) {
    TrackbarInput& in = trackbarInput();
    TrackbarFloor& floor = trackbarFloor();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 21;
        trackbarFloorPass(floor, in.doc.MTList[0], in.doc.model1.positions,
                          static_cast<float>(step) / 20.0f);
    }
    state.counters["faces"] = static_cast<double>(floor.faces.size());
}
BENCHMARK(BM_TrackbarStepFloor1M)->Unit(benchmark::kMillisecond);

void BM_CopyModel1Positions1M(benchmark::State& state) {
    TrackbarInput& in = trackbarInput();
    std::vector<Vector3> copy(in.doc.model1.positions.size());
    for (auto _ : state) {
        std::copy(in.doc.model1.positions.begin(), in.doc.model1.positions.end(), copy.begin());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyModel1Positions1M)->Unit(benchmark::kMillisecond);

// The 1M grid made symmetric across x = 0, and a record on its + side (a third of the vertices).
struct MirrorInput {
    CModel model;
    MorphTarget record;
    std::vector<Vector3> reflections;
};

const MirrorInput& mirrorInput() {
    static const MirrorInput input = [] {
        MirrorInput in;
        makeGrid(in.model, 999, false);
        for (Vector3& p : in.model.positions) {
            p.x -= 5.0f;
            p.z = 0.5f * std::cos(p.x * 1.2f) * std::cos(p.y * 0.9f);
        }
        in.record.basept = static_cast<int32_t>(in.model.positions.size());
        for (size_t v = 0; v < in.model.positions.size(); ++v) {
            const Vector3& p = in.model.positions[v];
            in.reflections.push_back({-p.x, p.y, p.z});
            if (p.x > 1.6f) {
                in.record.indices.push_back(static_cast<int32_t>(v));
                in.record.vertices.push_back(p);
                in.record.deltas.push_back({0.01f, 0.02f * p.y, 0.1f});
            }
        }
        return in;
    }();
    return input;
}

void BM_MirrorPartnerSearch1M(benchmark::State& state) {
    const MirrorInput& in = mirrorInput();
    const float tolerance = matchTolerance(in.model, 0.0001f);
    for (auto _ : state)
        benchmark::DoNotOptimize(nearestPositions(in.model.positions, in.reflections, tolerance));
}
BENCHMARK(BM_MirrorPartnerSearch1M)->Unit(benchmark::kMillisecond);

void BM_Mirror1M(benchmark::State& state) {
    const MirrorInput& in = mirrorInput();
    size_t kept = 0, withoutPartner = 0;
    for (auto _ : state) {
        MirrorResult result = mirrorMorphTarget(in.model, in.record, Axis::X, 0.0001f);
        kept = result.record.indices.size();
        withoutPartner = result.withoutPartner;
        benchmark::DoNotOptimize(result);
    }
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["withoutPartner"] = static_cast<double>(withoutPartner);
}
BENCHMARK(BM_Mirror1M)->Unit(benchmark::kMillisecond);

// The same grid with every vertex moved off its symmetric place by up to a fifth of the
// spacing along x (a sculpted head is never symmetric): most vertices are mirrored by the surface.
void BM_MirrorBySurface1M(benchmark::State& state) {
    static const CModel jittered = [] {
        CModel model;
        model.assign(mirrorInput().model);
        uint32_t seed = 19;
        for (Vector3& p : model.positions) {
            seed = seed * 1664525u + 1013904223u;
            p.x += (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.004f;
        }
        return model;
    }();
    const MirrorInput& in = mirrorInput();
    size_t bySurface = 0;
    for (auto _ : state) {
        MirrorResult result = mirrorMorphTarget(jittered, in.record, Axis::X, 0.0001f);
        bySurface = result.bySurface;
        benchmark::DoNotOptimize(result);
    }
    state.counters["bySurface"] = static_cast<double>(bySurface);
}
BENCHMARK(BM_MirrorBySurface1M)->Unit(benchmark::kMillisecond);

void BM_Split1M(benchmark::State& state) {
    const MirrorInput& in = mirrorInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(splitMorphTarget(in.model, in.record, Axis::X, 0.5f));
    state.counters["entries"] = static_cast<double>(in.record.indices.size());
}
BENCHMARK(BM_Split1M)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kalvex::bench
