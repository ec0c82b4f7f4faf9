#pragma once
// The FBX side of the import: one mesh of an .fbx (binary or ASCII, FBX 7.x) as the file holds
// it, read from the file's node tree (fbx_tree.h). Internal to the import (see scene_import.h).
//
// The mesh is a Model with a Geometry of class Mesh: its polygons in file order with their
// corners (one file vertex per corner), normals and texture coordinates of the first layer
// (every mapping and reference type), materials by the model's connected materials (name,
// DiffuseColor, Opacity). Positions are in the coordinates of the model's own transform
// (translation, rotation in its order, scaling, with offsets, pivots, pre- and post-rotation and
// the geometric transform), without the parents, the file's axes or its unit scale.
//
// Blend shapes: each BlendShapeChannel of the geometry's BlendShape deformers is one target, in
// connection order (a connection written twice counts once), named after the channel (empty for
// a nameless one, which the weld names "target N"), with its DeformPercent / 100 as the default
// weight. Of a channel with in-between shapes the one at full weight 100 is kept (the highest
// when none is at 100), with a warning. Shapes inside the Geometry (FBX 2011) are targets too.
// Shape offsets are relative to the mesh's control points; shape normals are not needed.
// Model parent cycles and FBX files before 7.0 are refused, naming the reason.

#include "exchange/detail/scene_mesh.h"
#include "formats/file_result.h"

#include <string>
#include <string_view>

namespace kalvex {

// `owner`, when given, holds `bytes` and is emptied once the node tree is read.
FileResult readFbxMesh(std::string_view bytes, const std::string& where,
                       const std::string& meshName, SceneMesh& out, std::string* owner = nullptr);

} // namespace kalvex
