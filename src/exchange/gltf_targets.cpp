#include "exchange/gltf_targets.h"

#include "model/mesh_preparation.h"
#include "morph/application.h"
#include "morph/refusals.h"

#include <algorithm>
#include <string>

namespace kalvex {
namespace {

Vector3 difference(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, false};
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
    return {static_cast<float>(rx - nx), static_cast<float>(ry - ny), static_cast<float>(rz - nz),
            false};
}

// Why application moved nothing with this record, and what the caller of the export can do.
std::string whyNothingMoved(const MorphDocument& doc, size_t k) {
    const std::string reason = noMoveReason(doc, k, doc.model1.name);
    switch (noMoveCause(doc, k)) {
    case NoMoveCause::NoDisplacements:
        return reason + "; leave it out";
    case NoMoveCause::NoPositionMatch:
        return reason + "; use a larger tolerance factor, or export it by index with the mesh it "
                        "was made on";
    case NoMoveCause::OtherVertexCount:
        return reason + "; export it by position to match its vertices by position";
    case NoMoveCause::None:
        break;
    }
    return recordLabel(doc.MTList[k], k) + " moves no vertex of " + doc.model1.name;
}

GltfTarget readTarget(const MorphDocument& doc, const GltfMesh& mesh) {
    const CModel& before = doc.model1;
    const CModel& after = doc.model2;
    GltfTarget target;
    target.positionDeltas.reserve(mesh.vertices.size());
    for (const GltfVertex& vertex : mesh.vertices) {
        const auto p = static_cast<size_t>(vertex.position);
        target.positionDeltas.push_back(difference(after.positions[p], before.positions[p]));
    }
    if (!mesh.hasNormals)
        return target;
    target.normalDeltas.reserve(mesh.vertices.size());
    for (const GltfVertex& vertex : mesh.vertices) {
        const Vector3 s0 = unitOrZero(cornerNormal(before, vertex.face, vertex.corner));
        const Vector3 s1 = unitOrZero(cornerNormal(after, vertex.face, vertex.corner));
        target.normalDeltas.push_back(normalDelta(vertex.normal, s0, s1));
    }
    return target;
}

} // namespace

FileResult buildGltfTargets(MorphDocument& doc, const GltfMesh& mesh,
                            std::vector<GltfTarget>& targets) {
    NullViewRefresh view;
    doc.selectedOnly = true;
    doc.rebuildApplied = true;
    // Application reclusters only the moved vertices; their neighbours' normals change too, so
    // the clusters are recomputed in full below.
    doc.shadingMode = 0;
    targets.clear();
    targets.reserve(doc.MTList.size());
    for (size_t k = 0; k < doc.MTList.size(); ++k) {
        doc.selectedMT = static_cast<int32_t>(k);
        if (!applyMorphTargets(doc, view, 1.0f))
            return FileResult::failure(whyNothingMoved(doc, k));
        if (mesh.hasNormals)
            computeSmoothNormals(doc.model2, false);
        targets.push_back(readTarget(doc, mesh));
    }
    return FileResult::success();
}

} // namespace kalvex
