// The glTF import on crafted scenes that once took minutes: many materials of one name (their
// renaming must stay linear) and many primitives sharing one accessor (refused by the budget
// after a bounded amount of work).
#include "exchange/scene_import.h"

#include <benchmark/benchmark.h>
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

} // namespace
} // namespace kalvex::bench
