#include "exchange/detail/gltf_mesh.h"

#include "base/parallel_for.h"
#include "model/mesh_preparation.h"
#include "model/polygon_triangulation.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kalvex {
namespace {

bool inTable(int32_t index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

// "" when every index of the list lies in its table and the list fits the corners.
std::string listProblem(const IndexList& list, size_t corners, size_t tableSize, const char* what,
                        bool optional) {
    if (list.size() != corners && !(optional && list.empty()))
        return std::string("has ") + std::to_string(list.size()) + " " + what + " indices for " +
               std::to_string(corners) + " corners";
    for (int32_t index : list)
        if (!inTable(index, tableSize))
            return std::string("has a ") + what + " index (" + std::to_string(index) +
                   ") outside the table of " + std::to_string(tableSize);
    return {};
}

// The cluster whose normal cornerNormal gives for this corner (the last reference of the face).
int32_t smoothCluster(const CModel& model, int32_t face, int32_t position) {
    int32_t cluster = -1;
    for (const CornerRef& ref : model.vertexLinks[static_cast<size_t>(position)].corners)
        if (ref.faceIndex == face)
            cluster = ref.clusterIndex;
    return cluster;
}

// What makes two corners of one position the same glTF vertex.
struct CornerKey {
    int32_t texCoord = -1;
    int32_t normal = -1;  // the file normal, when usable
    int32_t cluster = -1; // the smooth cluster otherwise (when normals are exported)
    bool operator==(const CornerKey&) const = default;
};

struct KnownVertex {
    CornerKey key;
    uint32_t vertex = 0;
    int32_t next = -1; // the next vertex of the same position in `known_`
};

class VertexSplitter {
public:
    VertexSplitter(const CModel& model, GltfMesh& mesh)
        : model_(model), mesh_(mesh), first_(model.positions.size(), -1) {
        known_.reserve(model.positions.size());
        if (mesh.hasNormals) {
            // Once per file normal rather than once per corner, on several threads.
            unitNormals_.resize(model.normals.size());
            forEachRange(unitNormals_.size(), 65536, [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i)
                    unitNormals_[i] = unitOrZero(model.normals[i]);
            });
        }
    }

    uint32_t vertexFor(int32_t faceIndex, int32_t corner) {
        const Face& face = model_.faces[static_cast<size_t>(faceIndex)];
        const auto c = static_cast<size_t>(corner);
        const int32_t position = face.positionIndices[c];
        CornerKey key;
        if (!face.texCoordIndices.empty())
            key.texCoord = face.texCoordIndices[c];
        Vector3 fileNormal;
        if (mesh_.hasNormals) {
            if (!face.normalIndices.empty())
                fileNormal = unitNormals_[static_cast<size_t>(face.normalIndices[c])];
            if (!isZero(fileNormal))
                key.normal = face.normalIndices[c];
            else
                key.cluster = smoothCluster(model_, faceIndex, position);
        }
        int32_t& first = first_[static_cast<size_t>(position)];
        for (int32_t k = first; k >= 0; k = known_[static_cast<size_t>(k)].next)
            if (known_[static_cast<size_t>(k)].key == key)
                return known_[static_cast<size_t>(k)].vertex;

        GltfVertex vertex;
        vertex.position = position;
        vertex.face = faceIndex;
        vertex.corner = corner;
        if (mesh_.hasNormals) {
            vertex.normal =
                key.normal >= 0 ? fileNormal : unitOrZero(cornerNormal(model_, faceIndex, corner));
            if (isZero(vertex.normal))
                vertex.normal = {0.0f, 0.0f, 1.0f};
        }
        if (key.texCoord >= 0) {
            const Vector3& t = model_.texCoords[static_cast<size_t>(key.texCoord)];
            vertex.u = t.x;
            vertex.v = 1.0f - t.y;
        }
        const auto index = static_cast<uint32_t>(mesh_.vertices.size());
        mesh_.vertices.push_back(vertex);
        known_.push_back({key, index, first});
        first = static_cast<int32_t>(known_.size() - 1);
        return index;
    }

private:
    const CModel& model_;
    GltfMesh& mesh_;
    // Per position, the vertices made from it: a list through `known_`, without an allocation
    // per position.
    std::vector<int32_t> first_;
    std::vector<KnownVertex> known_;
    std::vector<Vector3> unitNormals_; // unitOrZero of each file normal
};

} // namespace

Vector3 unitOrZero(const Vector3& v) {
    const double x = v.x, y = v.y, z = v.z;
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0) || !std::isfinite(length))
        return {};
    return {static_cast<float>(x / length), static_cast<float>(y / length),
            static_cast<float>(z / length)};
}

bool isZero(const Vector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

FileResult checkModelTables(const CModel& model) {
    for (size_t f = 0; f < model.faces.size(); ++f) {
        const Face& face = model.faces[f];
        const size_t corners = face.positionIndices.size();
        std::string problem;
        if (static_cast<size_t>(std::max(face.cornerCount, 0)) != corners)
            problem = "has " + std::to_string(corners) +
                      " position indices for a corner count of " + std::to_string(face.cornerCount);
        if (problem.empty())
            problem = listProblem(face.positionIndices, corners, model.positions.size(), "position",
                                  false);
        if (problem.empty())
            problem = listProblem(face.texCoordIndices, corners, model.texCoords.size(),
                                  "texture coordinate", true);
        if (problem.empty())
            problem =
                listProblem(face.normalIndices, corners, model.normals.size(), "normal", true);
        if (problem.empty() && !inTable(face.materialIndex, model.materials.size()))
            problem = "uses material " + std::to_string(face.materialIndex) + " of " +
                      std::to_string(model.materials.size());
        if (!problem.empty())
            return FileResult::failure("face " + std::to_string(f + 1) + " of " + model.name + " " +
                                       problem);
    }
    return FileResult::success();
}

GltfMesh buildGltfMesh(const CModel& model) {
    GltfMesh mesh;
    for (const Face& face : model.faces) {
        if (face.positionIndices.size() < 3)
            continue;
        mesh.hasNormals = mesh.hasNormals || !face.normalIndices.empty();
        mesh.hasTexCoords = mesh.hasTexCoords || !face.texCoordIndices.empty();
    }

    // Sized once: most meshes have about one glTF vertex per position and two triangles per face.
    std::vector<std::vector<uint32_t>> byMaterial(model.materials.size());
    if (byMaterial.size() == 1)
        byMaterial[0].reserve(model.faces.size() * 6);
    mesh.vertices.reserve(model.positions.size());
    VertexSplitter splitter(model, mesh);
    std::vector<uint32_t> corners;
    PolygonTriangulator triangulator;
    std::vector<int32_t> slots;
    for (size_t f = 0; f < model.faces.size(); ++f) {
        const Face& face = model.faces[f];
        const size_t count = face.positionIndices.size();
        if (count < 3)
            continue; // a point or a line has no surface
        corners.clear();
        for (size_t c = 0; c < count; ++c)
            corners.push_back(splitter.vertexFor(static_cast<int32_t>(f), static_cast<int32_t>(c)));
        auto& indices = byMaterial[static_cast<size_t>(face.materialIndex)];
        slots.clear();
        triangulator.triangulateFace(model, face, slots);
        for (const int32_t slot : slots)
            indices.push_back(corners[static_cast<size_t>(slot)]);
    }
    for (size_t m = 0; m < byMaterial.size(); ++m)
        if (!byMaterial[m].empty())
            mesh.primitives.push_back({static_cast<int32_t>(m), std::move(byMaterial[m])});
    return mesh;
}

} // namespace kalvex
