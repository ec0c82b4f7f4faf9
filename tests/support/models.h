#pragma once
// Small models built in memory: positions and faces in one group, prepared as the load command
// prepares them.

#include "model/mesh_preparation.h"
#include "model/model.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace kalvex::test {

// One face: position indices, and texture / normal indices (empty or one per corner).
struct FaceSpec {
    FaceSpec() = default;
    FaceSpec(std::initializer_list<int32_t> corners) : v(corners) {}
    FaceSpec(std::vector<int32_t> positions, std::vector<int32_t> texCoords = {},
             std::vector<int32_t> normals = {}, int32_t materialIndex = 0)
        : v(std::move(positions)), vt(std::move(texCoords)), vn(std::move(normals)),
          material(materialIndex) {}
    std::vector<int32_t> v;
    std::vector<int32_t> vt;
    std::vector<int32_t> vn;
    int32_t material = 0;
};

// Appends the positions and the faces (their position indices counted from the first position
// appended) to `group`, with the default material when the model has none, and prepares the
// model again.
inline void addFaces(CModel& model, const std::vector<Vector3>& positions,
                     const std::vector<FaceSpec>& faces, const std::string& group = kNoName) {
    if (model.materials.empty())
        model.findOrAddMaterial(kNoName);
    const auto base = static_cast<int32_t>(model.positions.size());
    model.positions.insert(model.positions.end(), positions.begin(), positions.end());
    Group* target = model.findOrAddGroup(group);
    for (const FaceSpec& wanted : faces) {
        Face face;
        for (int32_t corner : wanted.v)
            face.positionIndices.push_back(base + corner);
        face.texCoordIndices = wanted.vt;
        face.normalIndices = wanted.vn;
        face.cornerCount = static_cast<int32_t>(wanted.v.size());
        face.materialIndex = wanted.material;
        target->faceIndices.push_back(static_cast<int32_t>(model.faces.size()));
        model.faces.push_back(face);
    }
    computeFaceNormals(model);
    buildVertexLinks(model);
    computeSmoothNormals(model, false);
}

// A model of its own with these tables.
inline void makeModel(CModel& model, const std::string& name, const std::vector<Vector3>& positions,
                      const std::vector<FaceSpec>& faces, std::vector<Vector3> texCoords = {},
                      std::vector<Vector3> normals = {}) {
    model.clear();
    model.name = name;
    model.texCoords = std::move(texCoords);
    model.normals = std::move(normals);
    addFaces(model, positions, faces);
}

// The unit cube's eight corners and six quads.
inline std::vector<Vector3> cubePositions() {
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}
inline std::vector<FaceSpec> cubeFaces() {
    return {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
}

} // namespace kalvex::test
