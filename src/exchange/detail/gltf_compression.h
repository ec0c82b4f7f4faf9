#pragma once
// Geometry compression of glTF files: KHR_draco_mesh_compression (Google's Draco) and
// EXT_meshopt_compression (meshoptimizer's codecs and filters), as web pipelines write them.
// Internal to the glTF import.
//
// tinygltf reads neither: it refuses the index accessors without a buffer view that Draco leaves
// and the fallback buffers without data that meshopt leaves. So the file is first made readable
// for it (each Draco primitive's indices set aside, each meshopt view pointed at its compressed
// bytes and each fallback buffer given a placeholder), and after tinygltf has loaded the buffers
// the chosen mesh's compressed data is decoded into new buffers, its views and accessors pointed
// at them, so that the accessors are then read as any others. Decoded sizes are paid from the
// import's budget, so that a small file cannot ask for unbounded memory.

#include "formats/file_result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <tiny_gltf.h>
#include <vector>

namespace kalvex {

struct DracoPrimitive {
    size_t mesh = 0;
    size_t primitive = 0;
    int indices = -1; // the accessor set aside
};

struct MeshoptView {
    size_t view = 0;
    size_t count = 0;
    size_t stride = 0;
    std::string mode;   // ATTRIBUTES, TRIANGLES or INDICES
    std::string filter; // NONE, OCTAHEDRAL, QUATERNION or EXPONENTIAL
};

struct CompressedParts {
    std::vector<DracoPrimitive> draco;
    std::vector<MeshoptView> meshopt;
    bool empty() const { return draco.empty() && meshopt.empty(); }
};

// For a file that uses either extension: `rewritten` gets the bytes (JSON, or GLB with its JSON
// chunk replaced) for tinygltf and `parts` what was set aside. Otherwise (or when the bytes are
// not readable JSON, which tinygltf then reports) `rewritten` stays empty.
FileResult prepareCompressedGltf(std::string_view bytes, bool binary, const std::string& where,
                                 std::string& rewritten, CompressedParts& parts);

// Decodes what mesh `mesh` needs. `budget`: bytes the decoded data may take, reduced by what it
// takes. Errors name the primitive or buffer view.
FileResult decodeCompressedGltf(tinygltf::Model& gltf, const CompressedParts& parts, int mesh,
                                const std::string& where, size_t& budget);

} // namespace kalvex
