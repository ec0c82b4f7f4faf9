#include "morph/order_hints.h"

#include "model/mesh_preparation.h"

#include <algorithm>
#include <cmath>

namespace kalvex {
namespace {

bool near(const Vector3& a, const Vector3& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

bool foundAnywhere(const std::vector<Vector3>& positions, const Vector3& p, float tolerance) {
    for (const Vector3& q : positions)
        if (near(p, q, tolerance))
            return true;
    return false;
}

constexpr size_t kFewestVertices = 8; // below that a whole-mesh move is as likely as a reorder

} // namespace

bool pairLooksReordered(const CModel& source, const CModel& target, size_t kept,
                        float distanceFactor) {
    const size_t n = source.positions.size();
    if (n < kFewestVertices || target.positions.size() != n || kept * 10 < n * 9)
        return false;
    Vector3 sourceMin, sourceMax, targetMin, targetMax;
    getBounds(source, sourceMin, sourceMax);
    getBounds(target, targetMin, targetMax);
    const float tolerance = matchTolerance(source, distanceFactor);
    return near(sourceMin, targetMin, tolerance) && near(sourceMax, targetMax, tolerance);
}

bool recordLooksReordered(const MorphTarget& record, const CModel& model1, float distanceFactor) {
    const auto& positions = model1.positions;
    const size_t kept = record.indices.size();
    if (record.byPosition || kept < kFewestVertices || record.vertices.size() != kept ||
        static_cast<size_t>(std::max(record.basept, 0)) != positions.size())
        return false;
    const float tolerance = matchTolerance(model1, distanceFactor);
    size_t missed = 0;
    for (size_t k = 0; k < kept; ++k) {
        const auto i = static_cast<size_t>(record.indices[k]);
        if (i >= positions.size() || !near(record.vertices[k], positions[i], tolerance))
            ++missed;
    }
    if (missed * 2 <= kept)
        return false;
    // A mesh of the same topology but another shape misses too; a reordered one has the
    // positions elsewhere. A few spread over the record tell (each is a scan of model 1).
    constexpr size_t kTried = 16;
    size_t tried = 0, found = 0;
    for (size_t k = 0; k < kept && tried < kTried; k += std::max<size_t>(1, kept / kTried)) {
        ++tried;
        found += foundAnywhere(positions, record.vertices[k], tolerance) ? 1 : 0;
    }
    return found * 4 >= tried * 3;
}

} // namespace kalvex
