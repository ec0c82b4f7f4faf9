#include "exchange/detail/gltf_mesh.h"

#include "base/parallel_for.h"
#include "formats/chunked_text.h"
#include "model/mesh_preparation.h"
#include "model/polygon_triangulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <utility>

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

// A corner as one number whose order is the reading order of the faces' corners.
uint64_t packCorner(size_t face, size_t corner) {
    return (static_cast<uint64_t>(face) << 32) | static_cast<uint64_t>(corner);
}
constexpr uint64_t kNoCorner = ~uint64_t{0};

// The key and the glTF vertex of a corner.
class CornerVertices {
public:
    CornerVertices(const CModel& model, const GltfMesh& mesh) : model_(model), mesh_(mesh) {
        if (mesh.hasNormals) {
            // Once per file normal rather than once per corner, on several threads.
            sizeForFilling(unitNormals_, model.normals.size(), defaultThreadCount());
            forEachRange(unitNormals_.size(), 65536, [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i)
                    unitNormals_[i] = unitOrZero(model.normals[i]);
            });
        }
    }

    // `fileNormal` gets the corner's unit file normal (zero when it has none).
    CornerKey keyOf(size_t faceIndex, size_t c, Vector3& fileNormal) const {
        const Face& face = model_.faces[faceIndex];
        CornerKey key;
        if (!face.texCoordIndices.empty())
            key.texCoord = face.texCoordIndices[c];
        fileNormal = {};
        if (mesh_.hasNormals) {
            if (!face.normalIndices.empty())
                fileNormal = unitNormals_[static_cast<size_t>(face.normalIndices[c])];
            if (!isZero(fileNormal))
                key.normal = face.normalIndices[c];
            else
                key.cluster =
                    smoothCluster(model_, static_cast<int32_t>(faceIndex), face.positionIndices[c]);
        }
        return key;
    }
    CornerKey keyOf(size_t faceIndex, size_t c) const {
        Vector3 ignored;
        return keyOf(faceIndex, c, ignored);
    }

    // The vertex that the corner makes, the first of its position with its key.
    GltfVertex vertexOf(size_t faceIndex, size_t c) const {
        Vector3 fileNormal;
        const CornerKey key = keyOf(faceIndex, c, fileNormal);
        GltfVertex vertex;
        vertex.position = model_.faces[faceIndex].positionIndices[c];
        vertex.face = static_cast<int32_t>(faceIndex);
        vertex.corner = static_cast<int32_t>(c);
        if (mesh_.hasNormals) {
            vertex.normal = key.normal >= 0
                                ? fileNormal
                                : unitOrZero(cornerNormal(model_, vertex.face, vertex.corner));
            if (isZero(vertex.normal))
                vertex.normal = {0.0f, 0.0f, 1.0f};
        }
        if (key.texCoord >= 0) {
            const Vector3& t = model_.texCoords[static_cast<size_t>(key.texCoord)];
            vertex.u = t.x;
            vertex.v = 1.0f - t.y;
        }
        return vertex;
    }

private:
    const CModel& model_;
    const GltfMesh& mesh_;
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

namespace {

// Why face f cannot be exported, or "".
std::string faceProblem(const CModel& model, size_t f) {
    const Face& face = model.faces[f];
    const size_t corners = face.positionIndices.size();
    if (static_cast<size_t>(std::max(face.cornerCount, 0)) != corners)
        return "has " + std::to_string(corners) + " position indices for a corner count of " +
               std::to_string(face.cornerCount);
    std::string problem =
        listProblem(face.positionIndices, corners, model.positions.size(), "position", false);
    if (problem.empty())
        problem = listProblem(face.texCoordIndices, corners, model.texCoords.size(),
                              "texture coordinate", true);
    if (problem.empty())
        problem = listProblem(face.normalIndices, corners, model.normals.size(), "normal", true);
    if (problem.empty() && !inTable(face.materialIndex, model.materials.size()))
        problem = "uses material " + std::to_string(face.materialIndex) + " of " +
                  std::to_string(model.materials.size());
    return problem;
}

} // namespace

FileResult checkModelTables(const CModel& model) {
    // The faces are looked at in ranges side by side; the first faulty face of all is named.
    std::atomic<size_t> first{model.faces.size()};
    forEachRange(model.faces.size(), 65536, [&](size_t begin, size_t end) {
        for (size_t f = begin; f < end && f < first.load(std::memory_order_relaxed); ++f)
            if (!faceProblem(model, f).empty()) {
                size_t seen = first.load();
                while (f < seen && !first.compare_exchange_weak(seen, f))
                    ;
                return;
            }
    });
    const size_t f = first.load();
    if (f < model.faces.size())
        return FileResult::failure("face " + std::to_string(f + 1) + " of " + model.name + " " +
                                   faceProblem(model, f));
    return FileResult::success();
}

namespace {

// The triangles of a run of faces as corner slots; face k of the run ends at ends[k].
struct RunTriangles {
    std::vector<int32_t> slots;
    std::vector<size_t> ends;
};

// Faces in runs of consecutive faces, each run handled on one thread.
struct FaceRuns {
    size_t faces = 0;
    size_t length = 1;
    size_t count() const { return (faces + length - 1) / length; }
    size_t begin(size_t run) const { return run * length; }
    size_t end(size_t run) const { return std::min(faces, (run + 1) * length); }
};

// Every face's triangles, worked out side by side (each face's is its own).
std::vector<RunTriangles> triangulateFaces(const CModel& model, const FaceRuns& runs) {
    std::vector<RunTriangles> triangles(runs.count());
    forEachIndex(runs.count(), defaultThreadCount(), [&](size_t r) {
        PolygonTriangulator triangulator;
        RunTriangles& run = triangles[r];
        run.ends.reserve(runs.end(r) - runs.begin(r));
        run.slots.reserve((runs.end(r) - runs.begin(r)) * 6);
        for (size_t f = runs.begin(r); f < runs.end(r); ++f) {
            const Face& face = model.faces[f];
            if (face.positionIndices.size() >= 3)
                triangulator.triangulateFace(model, face, run.slots);
            run.ends.push_back(run.slots.size());
        }
    });
    return triangles;
}

// A vertex of a position that is not its first one (a seam of texture coordinates or normals).
struct OtherVertex {
    CornerKey key;
    uint64_t first; // the corner that makes it
    uint32_t vertex = 0;
    int32_t next = -1; // the next of the same position
};

// The glTF vertices, numbered in the order in which the faces' corners first make them, as one
// pass over the corners would number them, worked out side by side: each position's first corner
// makes its first vertex; the few corners of another key are gathered in order and make the rest.
class VertexNumbering {
public:
    VertexNumbering(const CModel& model, GltfMesh& mesh, const FaceRuns& runs)
        : model_(model), mesh_(mesh), runs_(runs), corners_(model, mesh) {
        const int threads = defaultThreadCount();
        // Fresh memory costs a fault per page on first touch: the tables are mapped side by side.
        sizeForFilling(first_, model.positions.size(), threads);
        sizeForFilling(firstKey_, model.positions.size(), threads);
        sizeForFilling(firstVertex_, model.positions.size(), threads);
        findFirstCorners(threads);
        gatherOtherKeys(threads);
        number(threads);
    }

    uint32_t vertexOf(size_t f, size_t c) const {
        const auto position = static_cast<size_t>(model_.faces[f].positionIndices[c]);
        const CornerKey key = corners_.keyOf(f, c);
        if (key == firstKey_[position])
            return firstVertex_[position];
        for (int32_t k = otherHead_[position]; k >= 0; k = others_[static_cast<size_t>(k)].next)
            if (others_[static_cast<size_t>(k)].key == key)
                return others_[static_cast<size_t>(k)].vertex;
        return 0; // not reached: every corner's key was gathered
    }

private:
    template <class Work> void forEachCorner(size_t run, const Work& work) const {
        for (size_t f = runs_.begin(run); f < runs_.end(run); ++f) {
            const size_t count = model_.faces[f].positionIndices.size();
            if (count >= 3) // a point or a line has no surface
                for (size_t c = 0; c < count; ++c)
                    work(f, c, static_cast<size_t>(model_.faces[f].positionIndices[c]));
        }
    }

    void findFirstCorners(int threads) {
        forEachRange(first_.size(), 65536, [&](size_t begin, size_t end) {
            for (size_t p = begin; p < end; ++p)
                first_[p] = kNoCorner;
        });
        forEachIndex(runs_.count(), threads, [&](size_t r) {
            forEachCorner(r, [&](size_t f, size_t c, size_t p) {
                const uint64_t corner = packCorner(f, c);
                std::atomic_ref<uint64_t> first(first_[p]);
                uint64_t seen = first.load(std::memory_order_relaxed);
                while (corner < seen &&
                       !first.compare_exchange_weak(seen, corner, std::memory_order_relaxed))
                    ;
            });
        });
        forEachRange(first_.size(), 65536, [&](size_t begin, size_t end) {
            for (size_t p = begin; p < end; ++p)
                if (const uint64_t corner = first_[p]; corner != kNoCorner)
                    firstKey_[p] = corners_.keyOf(corner >> 32, corner & 0xFFFFFFFFu);
        });
    }

    // The corners whose key is not their position's first, in reading order; each distinct one
    // of a position becomes an OtherVertex.
    void gatherOtherKeys(int threads) {
        std::vector<std::vector<uint64_t>> otherCorners(runs_.count());
        firstsInRun_.assign(runs_.count(), 0);
        forEachIndex(runs_.count(), threads, [&](size_t r) {
            size_t firsts = 0; // counted here: the runs' counters share cache lines
            forEachCorner(r, [&](size_t f, size_t c, size_t p) {
                const uint64_t corner = packCorner(f, c);
                if (first_[p] == corner)
                    ++firsts;
                else if (!(corners_.keyOf(f, c) == firstKey_[p]))
                    otherCorners[r].push_back(corner);
            });
            firstsInRun_[r] = firsts;
        });
        otherBegin_.assign(runs_.count() + 1, 0);
        for (size_t r = 0; r < runs_.count(); ++r) {
            otherBegin_[r] = others_.size();
            for (const uint64_t corner : otherCorners[r]) {
                const size_t f = corner >> 32, c = corner & 0xFFFFFFFFu;
                const auto p = static_cast<size_t>(model_.faces[f].positionIndices[c]);
                if (otherHead_.empty())
                    otherHead_.assign(model_.positions.size(), -1);
                const CornerKey key = corners_.keyOf(f, c);
                bool known = false;
                for (int32_t k = otherHead_[p]; k >= 0 && !known;
                     k = others_[static_cast<size_t>(k)].next)
                    known = others_[static_cast<size_t>(k)].key == key;
                if (!known) {
                    others_.push_back({key, corner, 0, otherHead_[p]});
                    otherHead_[p] = static_cast<int32_t>(others_.size() - 1);
                }
            }
        }
        otherBegin_[runs_.count()] = others_.size();
        if (otherHead_.empty())
            otherHead_.assign(model_.positions.size(), -1);
    }

    // Each run's vertices follow those of the runs before it; within a run, in corner order.
    void number(int threads) {
        std::vector<uint32_t> base(runs_.count() + 1, 0);
        for (size_t r = 0; r < runs_.count(); ++r)
            base[r + 1] = base[r] + static_cast<uint32_t>(firstsInRun_[r]) +
                          static_cast<uint32_t>(otherBegin_[r + 1] - otherBegin_[r]);
        sizeForFilling(mesh_.vertices, base[runs_.count()], threads);
        forEachIndex(runs_.count(), threads, [&](size_t r) {
            uint32_t next = base[r];
            size_t other = otherBegin_[r];
            forEachCorner(r, [&](size_t f, size_t c, size_t p) {
                const uint64_t corner = packCorner(f, c);
                if (first_[p] == corner) {
                    firstVertex_[p] = next;
                } else if (other < otherBegin_[r + 1] && others_[other].first == corner) {
                    others_[other++].vertex = next;
                } else {
                    return;
                }
                mesh_.vertices[next++] = corners_.vertexOf(f, c);
            });
        });
    }

    const CModel& model_;
    GltfMesh& mesh_;
    const FaceRuns& runs_;
    const CornerVertices corners_;
    // Per position, its first corner (or kNoCorner); lowered atomically while the corners are met.
    std::vector<uint64_t> first_;
    std::vector<CornerKey> firstKey_;   // that corner's key
    std::vector<uint32_t> firstVertex_; // and the vertex it makes
    std::vector<size_t> firstsInRun_;   // first corners of positions in each run
    std::vector<OtherVertex> others_;   // in the order of their first corners
    std::vector<size_t> otherBegin_;    // run r's others: [otherBegin_[r], [r + 1])
    std::vector<int32_t> otherHead_;    // per position, its first OtherVertex or -1
};

} // namespace

GltfMesh buildGltfMesh(const CModel& model) {
    GltfMesh mesh;
    for (size_t f = 0; f < model.faces.size() && !(mesh.hasNormals && mesh.hasTexCoords); ++f) {
        const Face& face = model.faces[f];
        if (face.positionIndices.size() < 3)
            continue;
        mesh.hasNormals = mesh.hasNormals || !face.normalIndices.empty();
        mesh.hasTexCoords = mesh.hasTexCoords || !face.texCoordIndices.empty();
    }
    const FaceRuns runs{model.faces.size(), std::max<size_t>(4096, (model.faces.size() + 63) / 64)};
    const std::vector<RunTriangles> triangles = triangulateFaces(model, runs);
    const VertexNumbering numbering(model, mesh, runs);

    // Each run's triangles go to their materials' lists after those of the runs before it.
    const size_t materials = model.materials.size();
    std::vector<size_t> offsets(runs.count() * materials, 0); // [run * materials + material]
    for (size_t r = 0; r < runs.count(); ++r)
        for (size_t f = runs.begin(r), k = 0; f < runs.end(r); ++f, ++k)
            offsets[r * materials + static_cast<size_t>(model.faces[f].materialIndex)] +=
                triangles[r].ends[k] - (k == 0 ? 0 : triangles[r].ends[k - 1]);
    std::vector<std::vector<uint32_t>> byMaterial(materials);
    for (size_t m = 0; m < materials; ++m) {
        size_t total = 0;
        for (size_t r = 0; r < runs.count(); ++r)
            total += std::exchange(offsets[r * materials + m], total);
        byMaterial[m].resize(total);
    }
    forEachIndex(runs.count(), defaultThreadCount(), [&](size_t r) {
        std::vector<uint32_t> corners;
        const RunTriangles& run = triangles[r];
        // This run's ends in its materials' lists, kept here: the runs' rows share cache lines.
        std::vector<size_t> ends(offsets.begin() + static_cast<std::ptrdiff_t>(r * materials),
                                 offsets.begin() +
                                     static_cast<std::ptrdiff_t>((r + 1) * materials));
        for (size_t f = runs.begin(r), k = 0; f < runs.end(r); ++f, ++k) {
            const Face& face = model.faces[f];
            const size_t count = face.positionIndices.size();
            if (count < 3)
                continue;
            corners.clear();
            for (size_t c = 0; c < count; ++c)
                corners.push_back(numbering.vertexOf(f, c));
            const auto m = static_cast<size_t>(face.materialIndex);
            uint32_t* indices = byMaterial[m].data() + ends[m];
            for (size_t s = k == 0 ? 0 : run.ends[k - 1]; s < run.ends[k]; ++s)
                *indices++ = corners[static_cast<size_t>(run.slots[s])];
            ends[m] = static_cast<size_t>(indices - byMaterial[m].data());
        }
    });
    for (size_t m = 0; m < byMaterial.size(); ++m)
        if (!byMaterial[m].empty())
            mesh.primitives.push_back({static_cast<int32_t>(m), std::move(byMaterial[m])});
    return mesh;
}

} // namespace kalvex
