#include "exchange/detail/gltf_targets.h"

#include "base/parallel_for.h"
#include "model/mesh_preparation.h"
#include "model/moved_part.h"
#include "morph/application.h"
#include "morph/refusals.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kalvex {
namespace {

constexpr size_t kMinVerticesPerRange = 65536;

Vector3 difference(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The exported normal n turned by the rotation that takes s0 to s1 (both unit), minus n, so that
// n + delta is unit at weight 1 and hard edges keep their own normals. Rodrigues' formula with
// the unnormalised axis a = s0 x s1: R n = n c + a x n + a (a . n) / (1 + c), c = s0 . s1.
Vector3 normalDelta(const Vector3& n, const Vector3& s0, const Vector3& s1) {
    if (isZero(s1))
        return {};
    if (isZero(s0))
        return difference(s1, n);
    const double c = double(s0.x) * s1.x + double(s0.y) * s1.y + double(s0.z) * s1.z;
    if (1.0 + c < 1e-6)
        return difference(s1, n); // turned over: no one rotation axis
    const double ax = double(s0.y) * s1.z - double(s0.z) * s1.y;
    const double ay = double(s0.z) * s1.x - double(s0.x) * s1.z;
    const double az = double(s0.x) * s1.y - double(s0.y) * s1.x;
    const double nx = n.x, ny = n.y, nz = n.z;
    const double dot = (ax * nx + ay * ny + az * nz) / (1.0 + c);
    const double rx = nx * c + (ay * nz - az * ny) + ax * dot;
    const double ry = ny * c + (az * nx - ax * nz) + ay * dot;
    const double rz = nz * c + (ax * ny - ay * nx) + az * dot;
    return {static_cast<float>(rx - nx), static_cast<float>(ry - ny), static_cast<float>(rz - nz)};
}

// Why application moved nothing with this record, and what the caller of the export can do.
std::string whyNothingMoved(const MorphDocument& doc, size_t k) {
    const std::string reason = noMoveReason(doc, k, doc.model1.name);
    switch (noMoveCause(doc, k)) {
    case NoMoveCause::NoPositionMatch:
        return reason + "; use a larger tolerance factor, or export it by index with the mesh it "
                        "was made on";
    case NoMoveCause::OtherVertexCount:
        return reason + "; export it by position to match its vertices by position";
    case NoMoveCause::NoDisplacements:
    case NoMoveCause::None:
        break;
    }
    return recordLabel(doc.MTList[k], k) + " moves no vertex of " + doc.model1.name;
}

bool samePlace(const Vector3& a, const Vector3& b) {
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 &&
           std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}

// Model 1 made what model 2 would be after one record's application at weight 1: the moved
// positions and the normals and clusters of their moved part. The rest of model 2 would equal
// model 1 bit for bit (the same positions give the same normals), so only that part is
// computed; restore() computes it again from the unmoved positions, which gives model 1's own
// normals and clusters back exactly. Without exported normals none of that is read.
class LocalApplication {
public:
    LocalApplication(CModel& model, const std::vector<Vector3>& base, bool normals)
        : model_(model), base_(base), normals_(normals) {
        if (normals_)
            part_.reset(model);
    }

    // After the record's displacements were added to model 1's positions.
    void refresh() {
        if (!normals_)
            return;
        // The moved positions are found in ranges side by side and listed in order.
        const std::vector<Vector3>& positions = model_.positions;
        std::vector<std::vector<int32_t>> moved((positions.size() + kMinVerticesPerRange - 1) /
                                                kMinVerticesPerRange);
        forEachIndex(moved.size(), defaultThreadCount(), [&](size_t r) {
            const size_t end = std::min(positions.size(), (r + 1) * kMinVerticesPerRange);
            for (size_t v = r * kMinVerticesPerRange; v < end; ++v)
                if (!samePlace(positions[v], base_[v]))
                    moved[r].push_back(static_cast<int32_t>(v));
        });
        for (const std::vector<int32_t>& range : moved)
            for (int32_t v : range)
                part_.add(model_, v);
        refreshMovedPart(model_, part_, true);
    }

    // Whether the smooth normals at position v may differ from model 1's.
    bool reclustered(int32_t v) const { return part_.hasVertex(v); }

    // Model 1's positions back, and its normals and clusters when `derived` is set.
    void restore(bool derived) {
        model_.positions = base_;
        if (!normals_)
            return;
        if (derived)
            refreshMovedPart(model_, part_, true);
        part_.clear();
    }

private:
    CModel& model_;
    const std::vector<Vector3>& base_;
    const bool normals_;
    MovedPart part_;
};

// The unit smooth normal of every glTF vertex on the unmoved model.
std::vector<Vector3> baseNormals(const CModel& model, const GltfMesh& mesh) {
    std::vector<Vector3> normals;
    if (!mesh.hasNormals)
        return normals;
    normals.resize(mesh.vertices.size());
    forEachRange(normals.size(), kMinVerticesPerRange, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            normals[i] =
                unitOrZero(cornerNormal(model, mesh.vertices[i].face, mesh.vertices[i].corner));
    });
    return normals;
}

// Every vertex's entries depend on that vertex alone, so they are filled on several threads.
GltfTarget readTarget(const CModel& after, const std::vector<Vector3>& before,
                      const std::vector<Vector3>& beforeNormals, const LocalApplication& applied,
                      const GltfMesh& mesh) {
    const size_t count = mesh.vertices.size();
    GltfTarget target;
    target.positionDeltas.resize(count);
    if (mesh.hasNormals)
        target.normalDeltas.resize(count);
    forEachRange(count, kMinVerticesPerRange, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const GltfVertex& vertex = mesh.vertices[i];
            const auto p = static_cast<size_t>(vertex.position);
            target.positionDeltas[i] = difference(after.positions[p], before[p]);
            if (!mesh.hasNormals)
                continue;
            const Vector3& s0 = beforeNormals[i];
            const Vector3 s1 = applied.reclustered(vertex.position)
                                   ? unitOrZero(cornerNormal(after, vertex.face, vertex.corner))
                                   : s0;
            target.normalDeltas[i] = normalDelta(vertex.normal, s0, s1);
        }
    });
    return target;
}

} // namespace

FileResult buildGltfTargets(MorphDocument& doc, const GltfMesh& mesh,
                            std::vector<GltfTarget>& targets) {
    CModel& model = doc.model1;
    const std::vector<Vector3> base = model.positions;
    const std::vector<Vector3> baseNormal = baseNormals(model, mesh);
    LocalApplication applied(model, base, mesh.hasNormals);
    targets.clear();
    targets.reserve(doc.MTList.size());
    FileResult result = FileResult::success();
    for (size_t k = 0; k < doc.MTList.size(); ++k) {
        // A glTF's animations address targets by index, so an empty record stays as a target.
        if (doc.MTList[k].indices.empty()) {
            result.warnings.push_back(noMoveReason(doc, k, model.name) +
                                      "; it is exported as a target that moves nothing");
            GltfTarget& zero = targets.emplace_back();
            zero.positionDeltas.resize(mesh.vertices.size());
            if (mesh.hasNormals)
                zero.normalDeltas.resize(mesh.vertices.size());
            continue;
        }
        if (applyOneToModel1(doc, k, 1.0f) == 0) {
            model.positions = base;
            return FileResult::failure(whyNothingMoved(doc, k));
        }
        applied.refresh();
        targets.push_back(readTarget(model, base, baseNormal, applied, mesh));
        applied.restore(k + 1 < doc.MTList.size());
    }
    return result;
}

} // namespace kalvex
