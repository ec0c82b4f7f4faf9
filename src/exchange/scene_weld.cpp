#include "exchange/detail/scene_weld.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace kalvex {
namespace {

// -0 and 0 are one value; every other float by its bits.
uint32_t floatKey(float value) {
    const float normal = value + 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &normal, sizeof bits);
    return bits;
}

uint64_t mix(uint64_t hash, uint32_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    return hash;
}

uint64_t vectorHash(uint64_t hash, const Vector3& v) {
    return mix(mix(mix(hash, floatKey(v.x)), floatKey(v.y)), floatKey(v.z));
}

bool sameFloats(const Vector3& a, const Vector3& b) {
    return floatKey(a.x) == floatKey(b.x) && floatKey(a.y) == floatKey(b.y) &&
           floatKey(a.z) == floatKey(b.z);
}

bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Model vertex per file vertex: the first file vertex with the same position and displacements
// gives its number.
class Welder {
public:
    explicit Welder(const SceneMesh& mesh) : mesh_(mesh), vertexOf_(mesh.positions.size(), -1) {}

    int32_t vertexFor(uint32_t fileVertex) {
        int32_t& known = vertexOf_[fileVertex];
        if (known >= 0)
            return known;
        uint64_t hash = vectorHash(0, mesh_.positions[fileVertex]);
        for (const SceneTarget& target : mesh_.targets)
            hash = vectorHash(hash, target.displacement[fileVertex]);
        auto [first, last] = byHash_.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (same(representative_[static_cast<size_t>(it->second)], fileVertex)) {
                return known = it->second;
            }
        known = static_cast<int32_t>(representative_.size());
        representative_.push_back(fileVertex);
        byHash_.emplace(hash, known);
        return known;
    }

    const std::vector<uint32_t>& representatives() const { return representative_; }

private:
    bool same(uint32_t a, uint32_t b) const {
        if (!sameFloats(mesh_.positions[a], mesh_.positions[b]))
            return false;
        for (const SceneTarget& target : mesh_.targets)
            if (!sameFloats(target.displacement[a], target.displacement[b]))
                return false;
        return true;
    }

    const SceneMesh& mesh_;
    std::vector<int32_t> vertexOf_;
    std::vector<uint32_t> representative_;
    std::unordered_multimap<uint64_t, int32_t> byHash_;
};

// One table entry per distinct value (exact floats), so that corners keep their own values
// without a copy per corner.
class ValueTable {
public:
    explicit ValueTable(std::vector<Vector3>& table) : table_(table) {}
    // A component that is not a finite number is written as 0.
    int32_t indexOf(Vector3 value) {
        for (float* c : {&value.x, &value.y, &value.z})
            if (!std::isfinite(*c))
                *c = 0.0f;
        const uint64_t hash = vectorHash(0, value);
        auto [first, last] = byHash_.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (sameFloats(table_[static_cast<size_t>(it->second)], value))
                return it->second;
        const auto index = static_cast<int32_t>(table_.size());
        table_.push_back({value.x, value.y, value.z});
        byHash_.emplace(hash, index);
        return index;
    }

private:
    std::vector<Vector3>& table_;
    std::unordered_multimap<uint64_t, int32_t> byHash_;
};

FileResult checkMesh(const SceneMesh& mesh, const std::string& where) {
    const std::string meshLabel = where + ": mesh " + (mesh.name.empty() ? "(unnamed)" : mesh.name);
    const size_t count = mesh.positions.size();
    if ((!mesh.normals.empty() && mesh.normals.size() != count) ||
        (!mesh.texCoords.empty() && mesh.texCoords.size() != count))
        return FileResult::failure(meshLabel + ": the vertex attributes differ in length");
    for (size_t v = 0; v < count; ++v)
        if (!finite(mesh.positions[v]))
            return FileResult::failure(meshLabel + ": vertex " + std::to_string(v) +
                                       " has a coordinate that is not a finite number");
    for (const SceneTarget& target : mesh.targets) {
        if (target.displacement.size() != count)
            return FileResult::failure(meshLabel + ": morph target " + target.name +
                                       " has another vertex count than the mesh");
        for (size_t v = 0; v < count; ++v)
            if (!finite(target.displacement[v]))
                return FileResult::failure(meshLabel + ": morph target " + target.name +
                                           " moves vertex " + std::to_string(v) +
                                           " by a value that is not a finite number");
    }
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        for (uint32_t v : mesh.faces[f].vertices)
            if (v >= count)
                return FileResult::failure(meshLabel + ": face " + std::to_string(f + 1) +
                                           " uses vertex " + std::to_string(v) + " of " +
                                           std::to_string(count));
    return FileResult::success();
}

// Model materials per scene material; a face without one takes "(NoName)". Names are kept
// unique so that the OBJ's usemtl lines tell them apart.
std::vector<int32_t> addMaterials(CModel& model, const SceneMesh& mesh) {
    std::vector<int32_t> slot(mesh.materials.size(), -1);
    std::vector<bool> used(mesh.materials.size(), false);
    bool noneUsed = false;
    for (const SceneFace& face : mesh.faces) {
        if (face.material >= 0 && static_cast<size_t>(face.material) < used.size())
            used[static_cast<size_t>(face.material)] = true;
        else
            noneUsed = true;
    }
    if (noneUsed)
        model.findOrAddMaterial(kNoName);
    // The next number to try per name, so that many materials of one name stay linear.
    std::unordered_map<std::string, int> nextNumber;
    for (size_t m = 0; m < mesh.materials.size(); ++m) {
        if (!used[m])
            continue;
        std::string name = mesh.materials[m].name;
        if (name.empty())
            name = "material " + std::to_string(m + 1);
        if (model.findMaterial(name) >= 0) {
            int& n = nextNumber.try_emplace(mesh.materials[m].name, 2).first->second;
            do
                name = mesh.materials[m].name + " " + std::to_string(n++);
            while (model.findMaterial(name) >= 0);
        }
        slot[m] = model.findOrAddMaterial(name);
        Material& material = model.materials[static_cast<size_t>(slot[m])];
        std::memcpy(material.diffuse, mesh.materials[m].diffuse, sizeof material.diffuse);
    }
    return slot;
}

void addRecords(const SceneMesh& mesh, const std::vector<uint32_t>& representatives,
                const SceneImportOptions& options, ImportedScene& out) {
    for (size_t t = 0; t < mesh.targets.size(); ++t) {
        const SceneTarget& target = mesh.targets[t];
        MorphTarget record;
        record.name = target.name.empty() ? "target " + std::to_string(t + 1) : target.name;
        record.source = options.sourceName;
        record.target = options.targetName;
        record.weight = target.weight;
        record.basept = static_cast<int32_t>(representatives.size());
        for (size_t v = 0; v < representatives.size(); ++v) {
            const Vector3& d = target.displacement[representatives[v]];
            if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
                continue;
            record.indices.push_back(static_cast<int32_t>(v));
            record.vertices.push_back(out.model.positions[v]);
            record.deltas.push_back({d.x, d.y, d.z});
        }
        updateMaxDelta(record);
        out.records.push_back(std::move(record));
    }
}

} // namespace

FileResult weldScene(const SceneMesh& mesh, const std::string& where,
                     const SceneImportOptions& options, ImportedScene& out) {
    if (FileResult checked = checkMesh(mesh, where); !checked)
        return checked;
    out = ImportedScene{};
    out.meshName = mesh.name;
    CModel& model = out.model;
    model.name = options.modelName;
    const std::vector<int32_t> materialSlot = addMaterials(model, mesh);
    Group* group = model.findOrAddGroup(mesh.name.empty() ? std::string_view(kNoName)
                                                          : std::string_view(mesh.name));
    Welder welder(mesh);
    ValueTable normals(model.normals);
    ValueTable texCoords(model.texCoords);
    std::vector<bool> seen(mesh.positions.size(), false);
    model.faces.reserve(mesh.faces.size());
    for (const SceneFace& sceneFace : mesh.faces) {
        Face face;
        face.cornerCount = static_cast<int32_t>(sceneFace.vertices.size());
        face.materialIndex =
            sceneFace.material >= 0 && static_cast<size_t>(sceneFace.material) < materialSlot.size()
                ? materialSlot[static_cast<size_t>(sceneFace.material)]
                : model.findMaterial(kNoName);
        for (uint32_t v : sceneFace.vertices) {
            if (!seen[v]) {
                seen[v] = true;
                ++out.fileVertices;
            }
            face.positionIndices.push_back(welder.vertexFor(v));
            if (!mesh.normals.empty())
                face.normalIndices.push_back(normals.indexOf(mesh.normals[v]));
            if (!mesh.texCoords.empty())
                face.texCoordIndices.push_back(texCoords.indexOf(mesh.texCoords[v]));
        }
        group->faceIndices.push_back(static_cast<int32_t>(model.faces.size()));
        model.faces.push_back(std::move(face));
    }
    for (uint32_t v : welder.representatives())
        model.positions.push_back(
            {mesh.positions[v].x + 0.0f, mesh.positions[v].y + 0.0f, mesh.positions[v].z + 0.0f});
    out.seamsWelded = out.fileVertices - welder.representatives().size();
    out.skippedFaces = mesh.skippedFaces;
    addRecords(mesh, welder.representatives(), options, out);
    return FileResult::success();
}

} // namespace kalvex
