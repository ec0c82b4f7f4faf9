#pragma once
// From a mesh as the file holds it to a model with its records by index: the weld of corners
// that share position and displacements, the per-corner normals and texture coordinates, the
// materials and the records. Internal to the import.

#include "exchange/detail/scene_mesh.h"
#include "exchange/scene_import.h"

namespace kalvex {

// Fails on a coordinate or displacement that is not finite, or a face index outside the
// vertices, naming it; `where` names the file in messages.
FileResult weldScene(const SceneMesh& mesh, const std::string& where,
                     const SceneImportOptions& options, ImportedScene& out);

} // namespace kalvex
