#pragma once
// A mesh as an exchange file holds it, before the weld: one entry per file vertex (a glTF vertex
// of one primitive, an FBX polygon corner), faces indexing them, and per morph target one
// displacement per point. A point is what holds a position and its displacements: the file vertex
// itself in glTF, the control point of a corner in FBX, so that the corners of one control point
// are neither copied nor compared again. Positions, normals and displacements are in the
// coordinates the import gives (the node's transform applied); texture coordinates are in OBJ's
// orientation. Internal to the import.

#include "model/model.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalvex {

// The vector at unit length (computed in double), or as it is when it has no usable length.
inline Vector3 unitOrAsIs(const Vector3& v) {
    const double length = std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z);
    if (!(length > 0.0) || !std::isfinite(length))
        return v;
    return {static_cast<float>(v.x / length), static_cast<float>(v.y / length),
            static_cast<float>(v.z / length)};
}

struct SceneMaterial {
    std::string name;
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
};

struct SceneFace {
    size_t first = 0;      // its first file vertex in SceneMesh::corners
    uint32_t count = 0;    // three or more
    int32_t material = -1; // into SceneMesh::materials, -1: none
};

struct SceneTarget {
    std::string name;
    float weight = 0.0f;               // the file's default weight
    std::vector<Vector3> displacement; // one per point
};

struct SceneMesh {
    std::string name;
    std::vector<Vector3> positions; // one per point
    // The point of each file vertex; empty when every file vertex is its own point.
    std::vector<uint32_t> pointOf;
    std::vector<Vector3> normals;   // empty, or one per file vertex
    std::vector<Vector3> texCoords; // empty, or one per file vertex (u, v, 0)
    std::vector<uint32_t> corners;  // the file vertices of the faces, face after face
    std::vector<SceneFace> faces;
    std::vector<SceneMaterial> materials;
    std::vector<SceneTarget> targets;
    size_t skippedFaces = 0; // points and lines of the file, not in `faces`

    size_t fileVertexCount() const { return pointOf.empty() ? positions.size() : pointOf.size(); }
    uint32_t pointOfVertex(uint32_t fileVertex) const {
        return pointOf.empty() ? fileVertex : pointOf[fileVertex];
    }
};

} // namespace kalvex
