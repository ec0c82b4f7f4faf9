#pragma once
// The morph targets of the glTF export: per record and glTF vertex, the displacement that the
// application gives at weight 1 and the change of the normal. Internal to the glTF export.

#include "exchange/detail/gltf_mesh.h"
#include "formats/file_result.h"
#include "morph/morph_document.h"

#include <vector>

namespace kalvex {

struct GltfTarget {
    std::vector<Vector3> positionDeltas; // one per glTF vertex
    std::vector<Vector3> normalDeltas;   // one per glTF vertex when the mesh has normals
};

// Applies each record of doc.MTList alone at weight 1 to doc.model1 (the prepared base, of which
// `mesh` is the view), with the record's byPosition and doc.distanceFactor as set, and reads the
// displacements and normal changes off the moved model, as they would be on model 2 after that
// application. Only the moved part of model 1 is recomputed, and it is put back after each
// record but the last, after which only model 1's positions are put back (its face normals and
// clusters are left as the last record made them: the export reads no more of them). A record
// without displacements becomes a target of zeros, with a warning (animations address targets by
// index); one that moves no vertex otherwise fails with the reason. The records' position maps are
// left built.
FileResult buildGltfTargets(MorphDocument& doc, const GltfMesh& mesh,
                            std::vector<GltfTarget>& targets);

} // namespace kalvex
