// The glTF import on crafted scenes that once took minutes: many materials of one name (their
// renaming must stay linear) and many primitives sharing one accessor (refused by the budget
// after a bounded amount of work). And the import of large generated scenes, the read and weld
// apart from the writing of the OBJ and the list, in microseconds per vertex.
#include "exchange/scene_import.h"
#include "operations/file_operations.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kalvex::bench {
namespace {

// A triangle in a data URI, with `primitives` primitives each using material i of that many
// materials named "m".
std::string sameNamedMaterials(size_t primitives) {
    std::string materials, list;
    for (size_t i = 0; i < primitives; ++i) {
        materials += std::string(i ? "," : "") + R"({"name": "m"})";
        list += std::string(i ? "," : "") + R"({"attributes": {"POSITION": 0}, "material": )" +
                std::to_string(i) + "}";
    }
    return R"({"asset": {"version": "2.0"},
        "buffers": [{"uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA",
                     "byteLength": 36}],
        "bufferViews": [{"buffer": 0, "byteLength": 36}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
        "materials": [)" +
           materials + R"(], "meshes": [{"primitives": [)" + list + "]}]}";
}

void BM_ImportSameNamedMaterials60k(benchmark::State& state) {
    const std::string gltf = sameNamedMaterials(60000);
    for (auto _ : state) {
        ImportedScene scene;
        benchmark::DoNotOptimize(importScene(gltf, SceneFormat::GltfText, "m.gltf", "", {}, scene));
        benchmark::DoNotOptimize(scene.model.materials.size());
    }
}
BENCHMARK(BM_ImportSameNamedMaterials60k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The scenes of bench/make_import_scenes.py, in the folder named by KALVEX_IMPORT_SCENES
// (default /tmp/kalvex-import-scenes).
std::string scenePath(const char* name) {
    const char* folder = std::getenv("KALVEX_IMPORT_SCENES");
    return std::string(folder ? folder : "/tmp/kalvex-import-scenes") + "/" + name;
}

bool sceneThere(benchmark::State& state, const std::string& path) {
    if (std::filesystem::exists(path))
        return true;
    state.SkipWithError((path + " is missing: run bench/make_import_scenes.py --fbx").c_str());
    return false;
}

void perVertex(benchmark::State& state, const ImportedScene& scene, double seconds) {
    const auto vertices = static_cast<double>(scene.model.positions.size());
    state.counters["vertices"] = vertices;
    state.counters["us_per_vertex"] =
        seconds * 1e6 / static_cast<double>(state.iterations()) / vertices;
}

// The read and the weld: `kalvex-cli import` without its writing.
void BM_ImportRead(benchmark::State& state, const char* name) {
    const std::string path = scenePath(name);
    if (!sceneThere(state, path))
        return;
    double seconds = 0.0;
    ImportedScene scene;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene = ImportedScene{};
        const FileResult read = importSceneFile(path, {}, scene);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!read) {
            state.SkipWithError(read.error.c_str());
            return;
        }
    }
    perVertex(state, scene, seconds);
}

// The writing of an imported scene's OBJ and list, to a tmpfs.
void BM_ImportWrite(benchmark::State& state, const char* name) {
    const std::string path = scenePath(name);
    if (!sceneThere(state, path))
        return;
    ImportedScene scene;
    if (const FileResult read = importSceneFile(path, {}, scene); !read) {
        state.SkipWithError(read.error.c_str());
        return;
    }
    const std::string out = "/dev/shm/kalvex-bench-import";
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(operations::writeImport(scene, out + ".obj", out + ".lmt"));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::filesystem::remove(out + ".obj");
    std::filesystem::remove(out + ".lmt");
    perVertex(state, scene, seconds);
}

#define KALVEX_IMPORT_SIZES(CASE)                                                                  \
    BENCHMARK_CAPTURE(CASE, glb_62k, "grid_62k.glb")                                               \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime();                                                                           \
    BENCHMARK_CAPTURE(CASE, glb_250k, "grid_250k.glb")                                             \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime();                                                                           \
    BENCHMARK_CAPTURE(CASE, glb_1m, "grid_1m.glb")->Unit(benchmark::kMillisecond)->Iterations(3);  \
    BENCHMARK_CAPTURE(CASE, glb_4m, "grid_4m.glb")->Unit(benchmark::kMillisecond)->Iterations(1);  \
    BENCHMARK_CAPTURE(CASE, fbx_62k, "grid_62k.fbx")                                               \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime();                                                                           \
    BENCHMARK_CAPTURE(CASE, fbx_250k, "grid_250k.fbx")                                             \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime();                                                                           \
    BENCHMARK_CAPTURE(CASE, fbx_1m, "grid_1m.fbx")->Unit(benchmark::kMillisecond)->Iterations(3);  \
    BENCHMARK_CAPTURE(CASE, fbx_4m, "grid_4m.fbx")->Unit(benchmark::kMillisecond)->Iterations(1)

KALVEX_IMPORT_SIZES(BM_ImportRead);
KALVEX_IMPORT_SIZES(BM_ImportWrite);

} // namespace
} // namespace kalvex::bench
