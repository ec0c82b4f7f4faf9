#pragma once
// The glTF side of the import: one mesh of a .gltf or .glb as the file holds it. Internal to the
// import (see scene_import.h for what is read).

#include "exchange/detail/scene_mesh.h"
#include "formats/file_result.h"

#include <string>
#include <string_view>

namespace kalvex {

// `folder`: where external buffers are looked for; empty refuses them. `owner`, when given, holds
// `bytes` and is emptied once the library has its copy of the buffers.
FileResult readGltfMesh(std::string_view bytes, bool binary, const std::string& where,
                        const std::string& folder, const std::string& meshName, SceneMesh& out,
                        std::string* owner = nullptr);

} // namespace kalvex
