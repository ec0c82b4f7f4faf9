// 3D view speed goals on a 1M-face grid in an offscreen 800 x 600 context, side by side:
// - building the display lists (points, lines, lit smooth faces) from nothing;
// - one paint that replays them;
// - both against the raw floor: one frame of the same vertices, faces, lines and points drawn
//   straight from client arrays, one call per primitive kind, with the same lighting and
//   material state (goal: each within 2x the floor; the ratio is the counter x_floor);
// - one slider step on model 2 (the application moving 30% of the vertices, then the next frame
//   from the buffers that the step updated where it moved) against the same raw floor (goal:
//   within 1.3x), and the same step drawn from display lists made again, for comparison;
// - one pick in the middle of the mesh, against the floor of one CPU projection of every vertex
//   with the same matrices (goal: the pick within 10x the floor).
#include "bench/mesh_generator.h"
#include "model/mesh_preparation.h"
#include "morph/application.h"
#include "view/camera.h"
#include "view/gl_buffers.h"
#include "view/headless_context.h"
#include "view/pick_culling.h"
#include "view/picking.h"
#include "view/scene.h"
#include "view/scene_buffers.h"
#include "view/scene_geometry.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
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
        makeGrid(b->viewer.doc.model1, 1000, false);
        computeFaceNormals(b->viewer.doc.model1);
        buildVertexLinks(b->viewer.doc.model1);
        computeSmoothNormals(b->viewer.doc.model1, false);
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
    state.counters["faces"] = static_cast<double>(viewer.doc.model1.faces.size());
    state.counters["vertices"] = static_cast<double>(viewer.doc.model1.positions.size());
}

// The arrays of the raw floor, gathered once.
struct FloorArrays {
    FaceArrays faces;
    ElementArrays lines;
    ElementArrays points;
};

const FloorArrays& floorArrays(const CViewer& viewer) {
    static const FloorArrays arrays{buildFaceArrays(viewer.doc.model1, viewer.shadingMode),
                                    buildLineArrays(viewer.doc.model1),
                                    buildPointArrays(viewer.doc.model1)};
    return arrays;
}

// One frame of the floor: what a paint draws, from client arrays and without display lists.
void drawFloorFrame(const CViewer& viewer, const FloorArrays& arrays) {
    const CModel& model = viewer.doc.model1;
    glViewport(0, 0, viewer.viewportWidth, viewer.viewportHeight);
    loadViewMatrices(viewer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnableClientState(GL_VERTEX_ARRAY);

    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const Material& m = model.materials[0];
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.faces.positions.data());
    glNormalPointer(GL_FLOAT, 0, arrays.faces.normals.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(arrays.faces.triangles.size()),
                   GL_UNSIGNED_INT, arrays.faces.triangles.data());
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);

    glLineWidth(viewer.lineWidth);
    glColor3f(0.5f, 0.5f, 0.4f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glVertexPointer(3, GL_FLOAT, sizeof(Vector3), &model.positions[0].x);
    glDrawElements(GL_LINES, static_cast<GLsizei>(arrays.lines.indices.size()), GL_UNSIGNED_INT,
                   arrays.lines.indices.data());

    glPointSize(viewer.pointSize);
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, arrays.points.colours.data());
    glDrawElements(GL_POINTS, static_cast<GLsizei>(arrays.points.indices.size()), GL_UNSIGNED_INT,
                   arrays.points.indices.data());
    glDisableClientState(GL_COLOR_ARRAY);

    glDisableClientState(GL_VERTEX_ARRAY);
    glPopAttrib();
    glFinish();
}

// Milliseconds of the fastest of three floor frames, measured now, beside the figure it bounds.
double floorMilliseconds(const CViewer& viewer) {
    const FloorArrays& arrays = floorArrays(viewer);
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        drawFloorFrame(viewer, arrays);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// Runs the timed loop and gives the mean time of one pass against the floor.
template <class Body>
void timedAgainstFloor(benchmark::State& state, const CViewer& viewer, const Body& body) {
    const double floor = floorMilliseconds(viewer);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    state.counters["floor_ms"] = floor;
    state.counters["x_floor"] = total / static_cast<double>(state.iterations()) / floor;
}

void BM_ViewListBuild1M(benchmark::State& state) {
    ViewBench* bench = viewBench();
    if (bench == nullptr)
        return state.SkipWithError("no offscreen OpenGL context");
    timedAgainstFloor(state, bench->viewer, [bench] {
        deleteDisplayLists(bench->viewer);
        benchmark::DoNotOptimize(paintView(bench->viewer));
    });
    counters(state, bench->viewer);
}
BENCHMARK(BM_ViewListBuild1M)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ViewPaint1M(benchmark::State& state) {
    ViewBench* bench = viewBench();
    if (bench == nullptr)
        return state.SkipWithError("no offscreen OpenGL context");
    paintView(bench->viewer); // lists in place
    timedAgainstFloor(state, bench->viewer,
                      [bench] { benchmark::DoNotOptimize(paintView(bench->viewer)); });
    counters(state, bench->viewer);
}
BENCHMARK(BM_ViewPaint1M)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor itself, as a row of its own.
void BM_ViewRawFloor1M(benchmark::State& state) {
    ViewBench* bench = viewBench();
    if (bench == nullptr)
        return state.SkipWithError("no offscreen OpenGL context");
    const FloorArrays& arrays = floorArrays(bench->viewer);
    for (auto _ : state)
        drawFloorFrame(bench->viewer, arrays);
    counters(state, bench->viewer);
}
BENCHMARK(BM_ViewRawFloor1M)->Unit(benchmark::kMillisecond)->Iterations(5);

// Model 2 shown, with a record that moves the band of the first 30% of the columns, applied once
// and painted once (the buffers or lists made), so that what follows are slider steps.
void showBandOnModel2(CViewer& viewer, bool fromBuffers) {
    MorphDocument& doc = viewer.doc;
    if (doc.MTList.empty()) {
        const CModel& m1 = doc.model1;
        MorphTarget record;
        record.name = "band";
        record.basept = static_cast<int32_t>(m1.positions.size());
        const auto side = static_cast<int32_t>(std::lround(std::sqrt(m1.positions.size())));
        for (int32_t j = 0; j < side; ++j)
            for (int32_t i = 0; i < side * 3 / 10; ++i) {
                const int32_t v = j * side + i;
                record.indices.push_back(v);
                record.vertices.push_back(m1.positions[static_cast<size_t>(v)]);
                record.deltas.push_back({0.01f * static_cast<float>(i % 7), 0.02f, 0.3f});
            }
        updateMaxDelta(record);
        doc.MTList.push_back(std::move(record));
        doc.selectedMT = 0;
    }
    viewer.bufferFunctions = resolveBufferFunctions(HeadlessContext::procAddress);
    viewer.model2FromBuffers = fromBuffers;
    viewer.doc.currentSlot = Slot::Model2;
    applyMorphTargets(doc, 0.05f, applicationOptionsFor(viewer, true));
    deleteDisplayLists(viewer);
    paintView(viewer);
}

void sliderStepAgainstFloor(benchmark::State& state, bool fromBuffers) {
    ViewBench* bench = viewBench();
    if (bench == nullptr)
        return state.SkipWithError("no offscreen OpenGL context");
    CViewer& viewer = bench->viewer;
    showBandOnModel2(viewer, fromBuffers);
    int step = 0;
    double applyMs = 0;
    double updateMs = 0;
    const auto since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    timedAgainstFloor(state, viewer, [&] {
        step = (step + 1) % 20;
        auto start = std::chrono::steady_clock::now();
        const ApplicationOutcome outcome = applyMorphTargets(
            viewer.doc, 0.05f * static_cast<float>(step + 1), applicationOptionsFor(viewer));
        if (outcome.changed)
            followModel2Moved(viewer);
        applyMs += since(start);
        // The paint would bring the buffers up to date itself; done first, it is timed apart.
        start = std::chrono::steady_clock::now();
        if (fromBuffers)
            refreshModelBuffers(viewer, viewer.doc.model2);
        updateMs += since(start);
        benchmark::DoNotOptimize(paintView(viewer));
    });
    const auto passes = static_cast<double>(state.iterations());
    state.counters["apply_ms"] = applyMs / passes;
    state.counters["update_ms"] = updateMs / passes;
    state.counters["moved"] = static_cast<double>(viewer.doc.MTList[0].indices.size());
    state.counters["buffers"] = viewer.model2Buffers != nullptr;
    counters(state, viewer);
    deleteDisplayLists(viewer);
    viewer.doc.currentSlot = Slot::Model1;
}

void BM_ViewSliderStep1M(benchmark::State& state) {
    sliderStepAgainstFloor(state, true);
}
BENCHMARK(BM_ViewSliderStep1M)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ViewSliderStepLists1M(benchmark::State& state) {
    sliderStepAgainstFloor(state, false);
}
BENCHMARK(BM_ViewSliderStepLists1M)->Unit(benchmark::kMillisecond)->Iterations(2);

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
    const CModel& model = bench->viewer.doc.model1;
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
    const std::vector<Vector3>& positions = bench->viewer.doc.model1.positions;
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
