// The glTF and FBX import on arbitrary bytes: no crash and no read outside a table; what it
// imports is a sound model with sound records by index.
#include "exchange/scene_import.h"
#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace kalvex;
using fuzz::check;
using fuzz::inside;

void checkScene(const ImportedScene& scene) {
    const CModel& model = scene.model;
    for (const Face& face : model.faces) {
        check(face.cornerCount >= 3 &&
              face.positionIndices.size() == static_cast<size_t>(face.cornerCount));
        check(inside(face.positionIndices, model.positions.size()));
        check(inside(face.texCoordIndices, model.texCoords.size()));
        check(inside(face.normalIndices, model.normals.size()));
        check(face.materialIndex >= 0 &&
              static_cast<size_t>(face.materialIndex) < model.materials.size());
    }
    for (const MorphTarget& record : scene.records) {
        check(record.basept == static_cast<int32_t>(model.positions.size()));
        check(invariantViolation(record).empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte chooses the format; the rest is the file. External files are refused.
    const SceneFormat formats[] = {SceneFormat::GltfText, SceneFormat::GltfBinary,
                                   SceneFormat::Fbx};
    const SceneFormat format = formats[data[0] % 3];
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    ImportedScene scene;
    if (importScene(bytes, format, "fuzz", "", {}, scene))
        checkScene(scene);
    return 0;
}
