#pragma once
// The glTF view of a prepared model: one vertex per distinct combination of position, texture
// coordinate and normal over the corners of the faces that have three or more corners, and one
// triangle index list per material (each polygon cut as PolygonTriangulator cuts it). Internal to
// the glTF export.

#include "formats/file_result.h"
#include "model/model.h"

#include <cstdint>
#include <vector>

namespace kalvex {

struct GltfVertex {
    int32_t position = 0; // index into the model's positions
    // The first corner that made this vertex: where its smooth normal is read.
    int32_t face = 0;
    int32_t corner = 0;
    Vector3 normal; // unit; meaningful when the mesh has normals
    float u = 0.0f; // texture coordinate, V flipped for glTF's top-left origin
    float v = 0.0f;
};

struct GltfPrimitive {
    int32_t material = 0;
    std::vector<uint32_t> indices; // three per triangle, into GltfMesh::vertices
};

struct GltfMesh {
    bool hasNormals = false;   // some exported face carries normal indices
    bool hasTexCoords = false; // some exported face carries texture indices
    std::vector<GltfVertex> vertices;
    std::vector<GltfPrimitive> primitives; // in material order, only materials with triangles
};

// Why the model cannot be exported as it stands (an index outside its table, a face whose index
// lists disagree with its corners, a material index outside the materials), or success.
FileResult checkModelTables(const CModel& model);

// The vector at unit length, computed in double; zero when it has no direction or is not finite.
Vector3 unitOrZero(const Vector3& v);
bool isZero(const Vector3& v);

// Builds the glTF view of a model that passed checkModelTables and has been prepared (face
// normals, vertex links, smooth normals). A corner without a usable file normal (none, zero or
// not finite) takes its smooth normal, or +Z where that is zero too (a degenerate face).
GltfMesh buildGltfMesh(const CModel& model);

} // namespace kalvex
