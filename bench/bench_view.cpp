// 3D view speed goals on a 1M-face grid in an offscreen 800 x 600 context, side by side:
// - building the display lists (points, lines, lit smooth faces) from nothing;
// - one paint that replays them;
// - one pick in the middle of the mesh, against the floor of one CPU projection of every vertex
//   with the same matrices (goal: the pick within 10x the floor).
#include "bench/mesh_generator.h"
#include "model/mesh_preparation.h"
#include "view/camera.h"
#include "view/headless_context.h"
#include "view/pick_culling.h"
#include "view/picking.h"
#include "view/scene.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

namespace kalvex::bench {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct ViewBench {
    HeadlessContext context;
    CViewer viewer;
    bool ready = false;
};

// One context and one prepared grid for every view benchmark; null when no context can be made.
ViewBench* viewBench() {
    static const std::unique_ptr<ViewBench> bench = [] {
        auto b = std::make_unique<ViewBench>();
        if (!b->context.create(kWidth, kHeight)) {
            std::fprintf(stderr, "view benchmarks skipped: %s\n", b->context.error().c_str());
            return b;
        }
        makeGrid(b->viewer.model1, 1000, false);
        computeFaceNormals(b->viewer.model1);
        buildVertexLinks(b->viewer.model1);
        computeSmoothNormals(b->viewer.model1, false);
        initGLState(b->viewer);
        resizeView(b->viewer, kWidth, kHeight);
        fitWholeObject(b->viewer);
        rotateView(b->viewer, 30.0f, 1.0f, 0.3f, 0.0f);
        b->ready = true;
        return b;
    }();
    return bench->ready ? bench.get() : nullptr;
}

void counters(benchmark::State& state, const CViewer& viewer) {
    state.counters["faces"] = static_cast<double>(viewer.model1.faces.size());
    state.counters["vertices"] = static_cast<double>(viewer.model1.positions.size());
}

void BM_ViewListBuild1M(benchmark::State& state) {
    ViewBench* bench = viewBench();
    if (bench == nullptr)
        return state.SkipWithError("no offscreen OpenGL context");
    for (auto _ : state) {
        deleteDisplayLists(bench->viewer);
        benchmark::DoNotOptimize(paintView(bench->viewer));
    }
    counters(state, bench->viewer);
}
BENCHMARK(BM_ViewListBuild1M)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ViewPaint1M(benchmark::State& state) {
    ViewBench* bench = viewBench();
    if (bench == nullptr)
        return state.SkipWithError("no offscreen OpenGL context");
    paintView(bench->viewer); // lists in place
    for (auto _ : state)
        benchmark::DoNotOptimize(paintView(bench->viewer));
    counters(state, bench->viewer);
}
BENCHMARK(BM_ViewPaint1M)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ViewPick1M(benchmark::State& state) {
    ViewBench* bench = viewBench();
    if (bench == nullptr)
        return state.SkipWithError("no offscreen OpenGL context");
    int hits = 0;
    deleteDisplayLists(bench->viewer);
    const auto start = std::chrono::steady_clock::now();
    pick(bench->viewer, kWidth / 2, kHeight / 2); // packs the faces once after a change
    state.counters["first_pick_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        hits = pick(bench->viewer, kWidth / 2, kHeight / 2);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    counters(state, bench->viewer);
}
BENCHMARK(BM_ViewPick1M)->Unit(benchmark::kMillisecond)->Iterations(10);

// The CPU pre-test of the pick alone: the positions digest that validates the packed faces, and
// the candidates of the same region as BM_ViewPick1M.
void BM_ViewPickPretest1M(benchmark::State& state) {
    ViewBench* bench = viewBench();
    if (bench == nullptr)
        return state.SkipWithError("no offscreen OpenGL context");
    const CModel& model = bench->viewer.model1;
    const PickTopology topology = buildPickTopology(model);
    loadViewMatrices(bench->viewer);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPickMatrix(kWidth / 2, kHeight / 2, 10, 10, viewport);
    applyProjection(bench->viewer);
    glMatrixMode(GL_MODELVIEW);
    size_t candidates = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(topologyMatches(topology, model));
        const PickCulling culling(model, topology);
        candidates = culling.candidates().size();
    }
    state.counters["candidates"] = static_cast<double>(candidates);
    counters(state, bench->viewer);
}
BENCHMARK(BM_ViewPickPretest1M)->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor: every vertex through projection * modelview once, on the CPU.
void BM_ViewProjectVertices1M(benchmark::State& state) {
    ViewBench* bench = viewBench();
    if (bench == nullptr)
        return state.SkipWithError("no offscreen OpenGL context");
    loadViewMatrices(bench->viewer);
    float projection[16];
    float modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    std::array<float, 16> m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                m[c * 4 + r] += projection[k * 4 + r] * modelview[c * 4 + k];
    const std::vector<Vector3>& positions = bench->viewer.model1.positions;
    std::vector<std::array<float, 4>> clip(positions.size());
    for (auto _ : state) {
        for (size_t i = 0; i < positions.size(); ++i) {
            const Vector3& p = positions[i];
            clip[i] = {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                       m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                       m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14],
                       m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15]};
        }
        benchmark::DoNotOptimize(clip.data());
        benchmark::ClobberMemory();
    }
    counters(state, bench->viewer);
}
BENCHMARK(BM_ViewProjectVertices1M)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace kalvex::bench
