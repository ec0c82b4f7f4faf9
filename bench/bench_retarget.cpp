// The retarget to another character of the same topology: 52 records (a face's expression set:
// discs of about 3 % of the surface, every tenth a quarter of it) from a 100k-vertex grid onto
// the same grid turned, bent and scaled, in each space. Goal: 52 records onto a 100k-vertex
// target in at most 2 s, in every space.
#include "bench/mesh_generator.h"
#include "retarget/retarget.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace kalvex::bench {
namespace {

// Built once and then only read, so the four benchmarks work on identical data. The target starts
// as the source's grid and only its positions are changed, so a vertex index means the same point
// of the surface in both models.
class RetargetInput {
public:
    RetargetInput() {
        makeGrid(source, 315, false); // 99,856 vertices
        source.name = "source.obj";
        target.assign(source);
        target.name = "target.obj";
        // Bent about the y axis, turned about z, scaled by 1.2 and moved.
        const double c = std::cos(0.5), s = std::sin(0.5);
        for (Vector3& p : target.positions) {
            // The sheet follows a circle of radius 1 / 0.08 = 12.5 that touches it at x = 5, where
            // the bend moves nothing. At x = 10 the angle is 0.4: x becomes about 9.87 and z rises
            // by about 0.99.
            const double angle = 0.08 * (p.x - 5.0);
            const double x = 5.0 + std::sin(angle) / 0.08, z = p.z + (1 - std::cos(angle)) / 0.08;
            const double y = p.y;
            p = {static_cast<float>(1.2 * (c * x - s * y) + 3.0),
                 static_cast<float>(1.2 * (s * x + c * y) - 1.0), static_cast<float>(1.2 * z)};
        }
        for (int32_t k = 0; k < 52; ++k) {
            MorphTarget record;
            record.name = "expression" + std::to_string(k);
            record.basept = static_cast<int32_t>(source.positions.size());
            // The centres form 13 columns by 4 rows over the 10 x 10 grid, one for each record:
            // record 0 sits at about (0.38, 1.25), record 51 at about (9.62, 8.75). Discs near the
            // border are cut off by it.
            const float cx = (static_cast<float>(k % 13) + 0.5f) * 10.0f / 13.0f;
            const float cy = (static_cast<float>(k / 13) + 0.5f) * 10.0f / 4.0f;
            const float radius = k % 10 == 0 ? 2.8f : 0.6f + 0.1f * static_cast<float>(k % 5);
            for (size_t v = 0; v < source.positions.size(); ++v) {
                const Vector3& p = source.positions[v];
                const float r2 =
                    ((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy)) / (radius * radius);
                // Both sides of the ratio are squared, so the rim lies at exactly 1 and no root is
                // needed.
                if (r2 >= 1)
                    continue;
                // The weight is 1 at the centre and reaches 0 with no slope at the rim, so the
                // record has no crease there. At half the radius r2 is 0.25 and w is 0.5625.
                const float w = (1 - r2) * (1 - r2);
                record.indices.push_back(static_cast<int32_t>(v));
                record.vertices.push_back(p);
                record.deltas.push_back({0.1f * w, 0.05f * w, 0.3f * w});
            }
            records.push_back(std::move(record));
        }
    }
    static const RetargetInput& instance() {
        static const RetargetInput input;
        return input;
    }

    CModel source, target;
    MorphTargetList records;
};

void retarget(benchmark::State& state, RetargetSpace space, bool scale) {
    // Fetched before the loop, so building the grids and records is not timed.
    const RetargetInput& in = RetargetInput::instance();
    RetargetOptions options;
    options.space = space;
    options.scale = scale;
    size_t kept = 0;
    for (auto _ : state) {
        RetargetResult result = retargetMorphTargets(in.source, in.records, in.target, options);
        if (!result)
            state.SkipWithError(result.error.c_str());
        // Reset in each pass, so the counter is the total of one pass over the records, not a sum
        // over the iterations.
        kept = 0;
        for (const MorphTarget& record : result.records)
            kept += record.indices.size();
        benchmark::DoNotOptimize(result.records.data());
    }
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["records"] = static_cast<double>(in.records.size());
}

void BM_Retarget52Records100kGlobal(benchmark::State& state) {
    retarget(state, RetargetSpace::Global, false);
}
BENCHMARK(BM_Retarget52Records100kGlobal)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_Retarget52Records100kLocal(benchmark::State& state) {
    retarget(state, RetargetSpace::Local, false);
}
BENCHMARK(BM_Retarget52Records100kLocal)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_Retarget52Records100kLocalScale(benchmark::State& state) {
    retarget(state, RetargetSpace::Local, true);
}
BENCHMARK(BM_Retarget52Records100kLocalScale)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_Retarget52Records100kGradient(benchmark::State& state) {
    retarget(state, RetargetSpace::Gradient, false);
}
BENCHMARK(BM_Retarget52Records100kGradient)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
} // namespace kalvex::bench
