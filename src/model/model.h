#pragma once
// The mesh record: parallel tables addressed by 0-based indices. Faces are polygons of any corner
// count and are never triangulated. Names are byte strings, compared byte for byte. The per-face
// and per-vertex lists keep their usual few entries inline, so a large mesh makes no heap block
// per face or vertex.

#include "base/inline_list.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kalvex {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    bool operator==(const Vector3&) const = default;
};

inline bool isFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Corner indices of one face: triangles and quads stay inline.
using IndexList = InlineList<int32_t, 4>;

struct Face {
    IndexList positionIndices;
    IndexList normalIndices;     // empty, or one per corner
    IndexList texCoordIndices;   // empty, or one per corner
    int32_t faceNormalIndex = 0; // set by computeFaceNormals
    int32_t materialIndex = 0;
    int32_t cornerCount = 0;

    bool operator==(const Face&) const = default;
};

struct Material {
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.0f; // 0..128, the OpenGL scale
    std::string name;

    bool operator==(const Material&) const = default;
};

struct Group {
    std::string name;
    std::vector<int32_t> faceIndices; // faces read while this group was current, in order

    bool operator==(const Group&) const = default;
};

struct CornerRef {
    int32_t faceIndex = 0;
    int32_t clusterIndex = 0;

    bool operator==(const CornerRef&) const = default;
};

struct NormalCluster {
    Vector3 normal;

    bool operator==(const NormalCluster&) const = default;
};

struct VertexLink {
    // Every corner using this position, by face then corner; six (a regular triangle mesh) inline.
    InlineList<CornerRef, 6> corners;
    InlineList<NormalCluster, 1> clusters; // smoothing clusters, filled by computeSmoothNormals
    bool changed = false;                  // moved by morph application since clearChangedFlags
    bool marked = false; // moved by the selected morph target in the last application

    bool operator==(const VertexLink&) const = default;
};

inline constexpr const char* kNoName = "(NoName)";

class CModel {
public:
    CModel() = default;
    virtual ~CModel();
    // Copying is explicit through assign(), as the record is large.
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;
    CModel(CModel&&) = default;
    CModel& operator=(CModel&&) = default;

    void clear();
    // Deep copy of every table except smoothAngle; the copy shares no Group with `other`.
    CModel& assign(const CModel& other);

    // The lookups extend the name indices, so they are not const: a const model can be read by
    // several threads at once.
    int32_t findMaterial(std::string_view name);
    int32_t findOrAddMaterial(std::string_view name);
    Group* findGroup(std::string_view name);
    Group* findOrAddGroup(std::string_view name);

    std::string name;
    std::string mtlLib;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector3> texCoords;
    std::vector<Face> faces;
    std::vector<Vector3> faceNormals;
    std::vector<VertexLink> vertexLinks;
    std::vector<Material> materials;
    std::vector<std::unique_ptr<Group>> groups;
    float smoothAngle = 0.7853982f; // pi/4

private:
    // First-match name indices beside the tables, extended lazily. Tables may be appended to
    // directly; names are changed or removed only through clear() (or the index is rebuilt when a
    // stale entry is met).
    struct NameIndex {
        std::unordered_map<std::string, int32_t> firstIndexOf;
        size_t indexedCount = 0;
    };
    template <class Table>
    static int32_t lookup(NameIndex& index, const Table& table, std::string_view name);
    NameIndex materialIndex_;
    NameIndex groupIndex_;
};

} // namespace kalvex
