// The MTL reader on arbitrary bytes: no crash, no write outside the material table, and no
// material added but the catch-all "(NoName)".
#include "formats/mtl_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kalvex;
    CModel model;
    model.findOrAddMaterial("red");
    model.findOrAddMaterial("skin");
    parseMtl(model, std::string_view(reinterpret_cast<const char*>(data), size));
    if (model.materials.size() > 3 || model.materials[0].name != "red" ||
        model.materials[1].name != "skin")
        std::abort();
    if (model.materials.size() == 3 && model.materials[2].name != kNoName)
        std::abort();
    for (const Material& material : model.materials)
        if (material.ambient[3] != 1.0f || material.diffuse[3] != 1.0f ||
            material.specular[3] != 1.0f)
            std::abort();
    return 0;
}
