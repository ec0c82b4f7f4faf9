#pragma once
// The FBX side of the import, through assimp: one mesh of an .fbx as the file holds it. Internal
// to the import (see scene_import.h for what is read).
//
// assimp is asked for the file as stored: no vertex joining (the weld does that), no
// triangulation, no unit conversion (AI_CONFIG_FBX_CONVERT_TO_M off, no aiProcess_GlobalScale),
// pivots folded into the model's transform, and only that transform is applied (no parent, no
// axis metadata). Blend-shape channels arrive as absolute shape positions; a channel with
// in-between shapes arrives as one shape per in-between, of which the last (the full-weight one)
// is kept. assimp gives no channel's default deform percent, so the weights are 0.

#include "exchange/scene_mesh.h"
#include "formats/file_result.h"

#include <string>
#include <string_view>

namespace kalvex {

FileResult readFbxMesh(std::string_view bytes, const std::string& where,
                       const std::string& meshName, SceneMesh& out);

} // namespace kalvex
