#pragma once
// Import of a mesh with its morph targets from glTF 2.0 (.gltf, .glb) and FBX (.fbx).
//
// The mesh: the one named by `meshName` (glTF mesh name; FBX mesh or model name), else the first
// that has morph targets, else the first mesh. All its primitives (glTF) or material parts (FBX)
// form one model with one material each (name, base or diffuse colour). glTF positions are in
// the coordinates of the first node (lowest index) that uses the mesh, with its parents; FBX
// positions in those of the model's own transform, without the file's axes and unit scale.
// glTF triangle lists, strips and fans are read (points and lines are skipped with a warning),
// sparse accessors expanded, files that need a geometry compression extension refused; FBX
// polygons keep their corners.
//
// The weld: corners with equal position floats (-0 equal to 0) that have the same displacement
// in every target become one model vertex, across primitives, in order of first occurrence.
// Normals and texture coordinates stay per corner (glTF V flipped to OBJ's 1 - v); a component
// of them that is not a finite number becomes 0. Positions and displacements must be finite.
//
// Each morph target becomes one record by index: name from mesh.extras.targetNames (glTF) or the
// blend-shape channel (FBX), else "target N"; kept are the vertices with a non-zero
// displacement; basept the model's vertex count. A channel with in-between shapes keeps its
// full-weight shape, with a warning. Errors say what and where; nothing is half filled.

#include "formats/file_result.h"
#include "model/model.h"
#include "morph/morph_target.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvex {

enum class SceneFormat { GltfText, GltfBinary, Fbx };

struct SceneImportOptions {
    std::string meshName;   // empty: the first mesh with morph targets
    std::string sourceName; // the records' `source` (the base model's file name)
    std::string targetName; // the records' `target` (the scene's file name)
    std::string modelName;  // the model's name
};

struct ImportedScene {
    CModel model; // not prepared; mtlLib left to the caller
    MorphTargetList records;
    std::string meshName;    // the mesh that was read
    size_t fileVertices = 0; // vertices of the faces as the file holds them
    size_t seamsWelded = 0;  // file vertices that became a vertex met before
    size_t skippedFaces = 0; // points, lines and faces of fewer than three corners
};

// True when the path ends in ".gltf", ".glb" or ".fbx", in any letter case.
bool hasSceneExtension(std::string_view path);

// Reads the scene from bytes. `where` names it in messages; `folder` is where a .gltf's
// external buffers are looked for (empty: external buffers are refused).
FileResult importScene(std::string_view bytes, SceneFormat format, const std::string& where,
                       const std::string& folder, const SceneImportOptions& options,
                       ImportedScene& out);
// Reads the file at `path`, its format by extension.
FileResult importSceneFile(const std::string& path, const SceneImportOptions& options,
                           ImportedScene& out);

// "*** Import ***", then "name: kept/basept" per record, then the counts; "\r\n" line ends.
std::string importReport(const ImportedScene& scene);

} // namespace kalvex
