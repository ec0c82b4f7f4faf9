#include "exchange/detail/scene_weld.h"

#include "base/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace kalvex {
namespace {

// Items per range of the parallel passes: below this a pass stays on one thread.
constexpr size_t kMinRange = size_t{1} << 15;

// -0 and 0 are one value; every other float by its bits.
uint32_t floatKey(float value) {
    const float normal = value + 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &normal, sizeof bits);
    return bits;
}

uint64_t mix(uint64_t hash, uint32_t value) {
    hash = (hash ^ value) * 0x9e3779b97f4a7c15ull;
    return hash ^ (hash >> 31);
}

uint64_t vectorHash(uint64_t hash, const Vector3& v) {
    return mix(mix(mix(hash, floatKey(v.x)), floatKey(v.y)), floatKey(v.z));
}

// The slot bits of an open-addressing table come from the low bits: spread every bit into them.
uint64_t finished(uint64_t hash) {
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
}

bool sameFloats(const Vector3& a, const Vector3& b) {
    return floatKey(a.x) == floatKey(b.x) && floatKey(a.y) == floatKey(b.y) &&
           floatKey(a.z) == floatKey(b.z);
}

// A component that is not a finite number is written as 0.
Vector3 finiteOrZero(Vector3 value) {
    for (float* c : {&value.x, &value.y, &value.z})
        if (!std::isfinite(*c))
            *c = 0.0f;
    return value;
}

// Numbers items 0..n-1 by the first earlier item that is the same: a new number, in order, for
// each item met first. `hashes[k]` is item k's hash; same(first, k) compares item k with the
// first item of a number. `firsts` gets the first item of each number. Open addressing in one
// flat table of (hash bits, number), so that a million items make no heap block each.
template <class Same>
std::vector<int32_t> numberByFirst(const std::vector<uint64_t>& hashes, const Same& same,
                                   std::vector<uint32_t>& firsts) {
    struct Slot {
        uint32_t check = 0; // the hash bits above the slot bits
        int32_t number = -1;
    };
    const size_t n = hashes.size();
    const size_t capacity = std::bit_ceil(std::max<size_t>(16, n + n / 2));
    const size_t mask = capacity - 1;
    std::vector<Slot> slots(capacity);
    std::vector<int32_t> numbers(n);
    firsts.clear();
    constexpr size_t kAhead = 16; // the slot a few items on is fetched while this one is probed
    for (size_t k = 0; k < n; ++k) {
        if (k + kAhead < n)
            __builtin_prefetch(&slots[hashes[k + kAhead] & mask]);
        const uint64_t hash = hashes[k];
        const auto check = static_cast<uint32_t>(hash >> 32);
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots[at];
            if (slot.number < 0) {
                slot = {check, static_cast<int32_t>(firsts.size())};
                numbers[k] = slot.number;
                firsts.push_back(static_cast<uint32_t>(k));
                break;
            }
            if (slot.check == check && same(firsts[static_cast<size_t>(slot.number)], k)) {
                numbers[k] = slot.number;
                break;
            }
        }
    }
    return numbers;
}

// The file vertices and the points of the faces in order of first use.
struct FirstUse {
    std::vector<uint32_t> fileVertices;
    std::vector<uint32_t> points;
};

FirstUse firstUse(const SceneMesh& mesh) {
    FirstUse use;
    std::vector<bool> vertexSeen(mesh.fileVertexCount(), false);
    std::vector<bool> pointSeen(mesh.positions.size(), false);
    for (uint32_t v : mesh.corners) {
        if (vertexSeen[v])
            continue;
        vertexSeen[v] = true;
        use.fileVertices.push_back(v);
        const uint32_t p = mesh.pointOfVertex(v);
        if (!pointSeen[p]) {
            pointSeen[p] = true;
            use.points.push_back(p);
        }
    }
    return use;
}

// Model vertex per point: points with the same position and displacements (exact floats) are
// one, numbered by the first; `representatives` gets the first point of each.
std::vector<int32_t> weldPoints(const SceneMesh& mesh, const std::vector<uint32_t>& points,
                                std::vector<uint32_t>& representatives) {
    std::vector<uint64_t> hashes(points.size());
    forEachRange(points.size(), kMinRange, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            const uint32_t p = points[k];
            uint64_t hash = vectorHash(0, mesh.positions[p]);
            for (const SceneTarget& target : mesh.targets)
                hash = vectorHash(hash, target.displacement[p]);
            hashes[k] = finished(hash);
        }
    });
    auto same = [&](uint32_t firstItem, size_t item) {
        const uint32_t a = points[firstItem], b = points[item];
        if (!sameFloats(mesh.positions[a], mesh.positions[b]))
            return false;
        for (const SceneTarget& target : mesh.targets)
            if (!sameFloats(target.displacement[a], target.displacement[b]))
                return false;
        return true;
    };
    std::vector<uint32_t> firsts;
    const std::vector<int32_t> numbers = numberByFirst(hashes, same, firsts);
    representatives.resize(firsts.size());
    for (size_t m = 0; m < firsts.size(); ++m)
        representatives[m] = points[firsts[m]];
    std::vector<int32_t> vertexOfPoint(mesh.positions.size(), -1);
    for (size_t k = 0; k < points.size(); ++k)
        vertexOfPoint[points[k]] = numbers[k];
    return vertexOfPoint;
}

// Table index per file vertex of one distinct value each (exact floats, non-finite components
// as 0), in order of first use, so that corners keep their own values without a copy per corner.
// The values sit in the open-addressing table itself: one memory access per corner.
std::vector<int32_t> valueTable(const std::vector<Vector3>& values,
                                const std::vector<uint32_t>& fileVertices,
                                std::vector<Vector3>& table) {
    struct Slot {
        Vector3 value;
        int32_t number = -1;
    };
    const size_t n = fileVertices.size();
    std::vector<uint64_t> hashes(n);
    forEachRange(n, kMinRange, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k)
            hashes[k] = finished(vectorHash(0, finiteOrZero(values[fileVertices[k]])));
    });
    const size_t first = table.size();
    // Sized for the distinct values, which are often far fewer than the corners, and doubled
    // while they come: at most half full.
    size_t mask = 0;
    std::vector<Slot> slots;
    auto place = [&](const Slot& slot, uint64_t hash) {
        size_t at = hash & mask;
        while (slots[at].number >= 0)
            at = (at + 1) & mask;
        slots[at] = slot;
    };
    auto grow = [&](size_t capacity) {
        std::vector<Slot> old = std::move(slots);
        slots.assign(capacity, Slot{});
        mask = capacity - 1;
        for (const Slot& slot : old)
            if (slot.number >= 0)
                place(slot, finished(vectorHash(0, slot.value)));
    };
    grow(std::bit_ceil(std::max<size_t>(1024, n / 8)));
    std::vector<int32_t> indexOf(values.size(), -1);
    constexpr size_t kAhead = 16;
    for (size_t k = 0; k < n; ++k) {
        if (k + kAhead < n)
            __builtin_prefetch(&slots[hashes[k + kAhead] & mask]);
        const Vector3 value = finiteOrZero(values[fileVertices[k]]);
        for (size_t at = hashes[k] & mask;; at = (at + 1) & mask) {
            Slot& slot = slots[at];
            if (slot.number < 0) {
                slot = {value, static_cast<int32_t>(table.size())};
                table.push_back(value);
                indexOf[fileVertices[k]] = slot.number;
                if (2 * (table.size() - first) > slots.size())
                    grow(2 * slots.size());
                break;
            }
            if (sameFloats(slot.value, value)) {
                indexOf[fileVertices[k]] = slot.number;
                break;
            }
        }
    }
    return indexOf;
}

// The first file vertex whose point is bad, or npos; the points are looked at in parallel, the
// file vertices only when one is.
template <class Bad> size_t firstBadVertex(const SceneMesh& mesh, size_t points, const Bad& bad) {
    std::atomic<bool> any{false};
    forEachRange(points, kMinRange, [&](size_t begin, size_t end) {
        for (size_t p = begin; p < end && !any.load(std::memory_order_relaxed); ++p)
            if (bad(p))
                any = true;
    });
    if (!any)
        return std::string::npos;
    for (size_t v = 0; v < mesh.fileVertexCount(); ++v)
        if (bad(mesh.pointOfVertex(static_cast<uint32_t>(v))))
            return v;
    return std::string::npos;
}

FileResult checkMesh(const SceneMesh& mesh, const std::string& where) {
    const std::string meshLabel = where + ": mesh " + (mesh.name.empty() ? "(unnamed)" : mesh.name);
    const size_t count = mesh.fileVertexCount();
    const size_t points = mesh.positions.size();
    if ((!mesh.normals.empty() && mesh.normals.size() != count) ||
        (!mesh.texCoords.empty() && mesh.texCoords.size() != count))
        return FileResult::failure(meshLabel + ": the vertex attributes differ in length");
    for (uint32_t p : mesh.pointOf)
        if (p >= points)
            return FileResult::failure(meshLabel + ": a vertex has no point");
    if (const size_t v =
            firstBadVertex(mesh, points, [&](size_t p) { return !isFinite(mesh.positions[p]); });
        v != std::string::npos)
        return FileResult::failure(meshLabel + ": vertex " + std::to_string(v) +
                                   " has a coordinate that is not a finite number");
    for (const SceneTarget& target : mesh.targets) {
        if (target.displacement.size() != points)
            return FileResult::failure(meshLabel + ": morph target " + target.name +
                                       " has another vertex count than the mesh");
        if (const size_t v = firstBadVertex(
                mesh, points, [&](size_t p) { return !isFinite(target.displacement[p]); });
            v != std::string::npos)
            return FileResult::failure(meshLabel + ": morph target " + target.name +
                                       " moves vertex " + std::to_string(v) +
                                       " by a value that is not a finite number");
    }
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const SceneFace& face = mesh.faces[f];
        if (face.first > mesh.corners.size() || face.count > mesh.corners.size() - face.first)
            return FileResult::failure(meshLabel + ": face " + std::to_string(f + 1) +
                                       " has corners outside the mesh");
        for (size_t c = face.first; c < face.first + face.count; ++c)
            if (mesh.corners[c] >= count)
                return FileResult::failure(meshLabel + ": face " + std::to_string(f + 1) +
                                           " uses vertex " + std::to_string(mesh.corners[c]) +
                                           " of " + std::to_string(count));
    }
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
    out.records.resize(mesh.targets.size());
    forEachIndex(mesh.targets.size(), defaultThreadCount(), [&](size_t t) {
        const SceneTarget& target = mesh.targets[t];
        MorphTarget& record = out.records[t];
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
    });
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
    const int32_t noMaterial = model.findMaterial(kNoName);
    Group* group = model.findOrAddGroup(mesh.name.empty() ? std::string_view(kNoName)
                                                          : std::string_view(mesh.name));
    const FirstUse use = firstUse(mesh);
    std::vector<uint32_t> representatives;
    const std::vector<int32_t> vertexOfPoint = weldPoints(mesh, use.points, representatives);
    const std::vector<int32_t> normalOf =
        mesh.normals.empty() ? std::vector<int32_t>()
                             : valueTable(mesh.normals, use.fileVertices, model.normals);
    const std::vector<int32_t> texCoordOf =
        mesh.texCoords.empty() ? std::vector<int32_t>()
                               : valueTable(mesh.texCoords, use.fileVertices, model.texCoords);
    model.faces.resize(mesh.faces.size());
    group->faceIndices.resize(mesh.faces.size());
    forEachRange(mesh.faces.size(), kMinRange, [&](size_t begin, size_t end) {
        for (size_t f = begin; f < end; ++f) {
            const SceneFace& sceneFace = mesh.faces[f];
            Face& face = model.faces[f];
            face.cornerCount = static_cast<int32_t>(sceneFace.count);
            face.materialIndex =
                sceneFace.material >= 0 &&
                        static_cast<size_t>(sceneFace.material) < materialSlot.size()
                    ? materialSlot[static_cast<size_t>(sceneFace.material)]
                    : noMaterial;
            for (size_t c = sceneFace.first; c < sceneFace.first + sceneFace.count; ++c) {
                const uint32_t v = mesh.corners[c];
                face.positionIndices.push_back(vertexOfPoint[mesh.pointOfVertex(v)]);
                if (!normalOf.empty())
                    face.normalIndices.push_back(normalOf[v]);
                if (!texCoordOf.empty())
                    face.texCoordIndices.push_back(texCoordOf[v]);
            }
            group->faceIndices[f] = static_cast<int32_t>(f);
        }
    });
    model.positions.resize(representatives.size());
    forEachRange(representatives.size(), kMinRange, [&](size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v) {
            const Vector3& p = mesh.positions[representatives[v]];
            model.positions[v] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        }
    });
    out.fileVertices = use.fileVertices.size();
    out.seamsWelded = out.fileVertices - representatives.size();
    out.skippedFaces = mesh.skippedFaces;
    addRecords(mesh, representatives, options, out);
    return FileResult::success();
}

} // namespace kalvex
