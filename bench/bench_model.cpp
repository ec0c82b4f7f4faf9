#include "bench/mesh_generator.h"
#include "model/mesh_preparation.h"

#include <benchmark/benchmark.h>

namespace kalvex::bench {
namespace {

// What every load does after reading: face normals, vertex links, smoothing clusters.
void BM_MeshPreparation1M(benchmark::State& state) {
    CModel model;
    makeGrid(model, 999, false); // 1,000,000 vertices, 998,001 quads
    for (auto _ : state) {
        computeFaceNormals(model);
        buildVertexLinks(model);
        computeSmoothNormals(model, false);
        benchmark::DoNotOptimize(model.vertexLinks.data());
    }
    state.counters["vertices"] = static_cast<double>(model.positions.size());
}
BENCHMARK(BM_MeshPreparation1M)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace kalvex::bench
