#pragma once
// Small prepared models for the morph tests.

#include "model/mesh_preparation.h"
#include "model/model.h"
#include "morph/morph_document.h"
#include "support/view_recorder.h"

#include <string>
#include <vector>

namespace kalvex::test {

// A model with the given positions and faces (position indices per face), one group and one
// material, prepared as the load command prepares it.
inline void makeModel(CModel& model, const std::string& name, const std::vector<Vector3>& positions,
                      const std::vector<std::vector<int32_t>>& faces) {
    model.clear();
    model.name = name;
    model.positions = positions;
    int32_t material = model.findOrAddMaterial(kNoName);
    Group* group = model.findOrAddGroup(kNoName);
    for (const auto& corners : faces) {
        Face face;
        face.positionIndices = corners;
        face.cornerCount = static_cast<int32_t>(corners.size());
        face.materialIndex = material;
        group->faceIndices.push_back(static_cast<int32_t>(model.faces.size()));
        model.faces.push_back(face);
    }
    computeFaceNormals(model);
    buildVertexLinks(model);
    computeSmoothNormals(model, false);
}

// The unit cube's eight corners and six quads.
inline std::vector<Vector3> cubePositions() {
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}
inline std::vector<std::vector<int32_t>> cubeFaces() {
    return {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
}

} // namespace kalvex::test
