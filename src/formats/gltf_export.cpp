/*
 * Tells glTF paths by their .gltf or .glb extension; exportGltf writes no file and answers with a
 * failure naming the path.
 */
#include "formats/gltf_export.h"

#include "formats/omt_format.h"

namespace kalvex {

bool hasGltfExtension(std::string_view path) {
    return hasExtension(path, ".gltf") || hasExtension(path, ".glb");
}

FileResult exportGltf(const CModel&, const MorphTargetList&, const std::string& path,
                      const GltfExportOptions&) {
    return FileResult::failure(path + ": glTF export is not available yet");
}

} // namespace kalvex
