#pragma once
// glTF 2.0 export of a mesh with its morph targets, for game engines, viewers and other tools.
//
// The file holds one scene with one node and one mesh. The mesh has one primitive per material
// that has faces (base colour from the material's diffuse colour), triangles made as fans from
// the faces of three or more corners (faces of one or two corners are left out). A glTF vertex is
// one distinct combination of position, texture coordinate and normal of an OBJ corner. Its
// attributes: POSITION (with min/max); NORMAL when the model has normals, the file's normal made
// unit length (corners without a usable one get the smooth normal of mesh preparation);
// TEXCOORD_0 when it has texture coordinates, with V flipped (1 - v, as glTF's origin is the top
// left; corners without one get (0, 0)).
//
// Each record becomes one morph target, shared by every primitive: POSITION deltas that are
// exactly the displacement the application gives each vertex at weight 1 (by index, or by
// position through the position map with T = matchTolerance(base, distanceFactor)), with
// min/max; NORMAL deltas when normals are exported: the file's normal turned by the rotation that
// takes the base's smooth normal to the morphed mesh's smooth normal, minus the file's normal.
// The record names go to mesh.extras.targetNames; mesh.weights is always written. A target's
// accessor is sparse (indices and values of the vertices it changes) where that is smaller than
// the packed array, and has no data when it changes nothing, unless the options ask for dense.
//
// A record without displacements is exported as a target that moves nothing, with a warning (a
// glTF's animations address its targets by index). A record that cannot move a vertex (by index
// on a model of another vertex count; by position with no match) fails the export, as the batch
// tool's apply refuses it.
// The file is .gltf (JSON with the buffer embedded as a data: URI) or .glb (binary), by the
// extension in any letter case, and is written without ever leaving a half-written file.

#include "formats/file_result.h"
#include "model/model.h"
#include "morph/morph_target.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex {

struct GltfExportOptions {
    // Every record by position; when false a record still goes by position if its own
    // byPosition is set.
    bool byPosition = false;
    // mesh.weights: empty gives 0 to every record, else one weight per record, in list order.
    std::vector<float> weights;
    // Factor of the matching tolerance of by-position records.
    float distanceFactor = 0.0001f;
    // Every morph-target accessor packed in full, never sparse.
    bool dense = false;
};

// What an export wrote, for the one-line report.
struct GltfExportSummary {
    size_t vertices = 0; // glTF vertices, after splitting per distinct corner
    size_t triangles = 0;
    size_t primitives = 0; // one per material with faces
    size_t targets = 0;
};

// True when the path ends in ".gltf" or ".glb", in any letter case.
bool hasGltfExtension(std::string_view path);

// Writes `base` with one morph target per record of `list` to `path`. `base` need not be
// prepared. Errors say what and which record or vertex; nothing is written then.
FileResult exportGltf(const CModel& base, const MorphTargetList& list, const std::string& path,
                      const GltfExportOptions& options);
// The same, telling what was written.
FileResult exportGltf(const CModel& base, const MorphTargetList& list, const std::string& path,
                      const GltfExportOptions& options, GltfExportSummary& summary);
// The same on a base that is not needed afterwards: it is prepared in place instead of copied.
FileResult exportGltf(CModel&& base, const MorphTargetList& list, const std::string& path,
                      const GltfExportOptions& options, GltfExportSummary& summary);

} // namespace kalvex
