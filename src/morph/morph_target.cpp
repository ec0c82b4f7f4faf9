/*
 * Upkeep and checks for morph-target records and the list that holds them. The longest-delta value
 * is derived from a record's deltas, so it goes stale when they change until it is recomputed. The
 * matching tolerance comes from a model's bounds, and record checks report the first problem as
 * text.
 */
#include "morph/morph_target.h"

#include "model/mesh_preparation.h"

#include <cmath>

namespace kalvex {

void reset(MorphTarget& record) {
    record.weight = 0.0f;
    record.name.clear();
    record.source.clear();
    record.target.clear();
    record.byPosition = false;
    record.basept = 0;
    record.indices.clear();
    record.positionMap.clear();
    record.vertices.clear();
    record.deltas.clear();
}

void updateMaxDelta(MorphTarget& record) {
    // Starting below zero lets a zero-length delta count: all-zero deltas give 0, an empty list
    // stays at -1.
    record.maxDelta = -1.0f;
    for (const Vector3& d : record.deltas) {
        float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        float length = std::sqrt(squared);
        if (length > record.maxDelta)
            record.maxDelta = length;
    }
}

void updateAllMaxDelta(MorphTargetList& list) {
    for (MorphTarget& record : list)
        updateMaxDelta(record);
}

float matchTolerance(const CModel& model, float factor) {
    Vector3 min, max;
    getBounds(model, min, max);
    float ex = std::fabs(max.x - min.x);
    float ey = std::fabs(max.y - min.y);
    float ez = std::fabs(max.z - min.z);
    double sum = static_cast<double>(ex) + static_cast<double>(ey) + static_cast<double>(ez);
    // Extents 3, 6 and 9 with factor 0.0001 give 18 * 0.0001 / 3 = 0.0006.
    return static_cast<float>(sum * static_cast<double>(factor) / 3.0);
}

void eraseMorphTarget(MorphTargetList& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    // Later records move down one place; indices held elsewhere, such as MorphDocument's
    // selectedMT, are not adjusted here.
    list.erase(list.begin() + index);
}

bool isUsableMorphTargetName(std::string_view name) {
    // An empty name fails the second test, since no non-blank character is found.
    return name.find_first_of("\r\n") == std::string_view::npos &&
           name.find_first_not_of(" \t\f\v") != std::string_view::npos;
}

std::string invariantViolation(const MorphTarget& record) {
    const size_t ni = record.indices.size(), nv = record.vertices.size(), nd = record.deltas.size();
    if (ni != nv || ni != nd)
        return std::to_string(ni) + " indices, " + std::to_string(nv) + " vertices and " +
               std::to_string(nd) + " deltas; the three lists must have the same length";
    for (size_t m = 0; m < ni; ++m) {
        int32_t index = record.indices[m];
        if (index < 0)
            return "index " + std::to_string(index) + " (entry " + std::to_string(m + 1) +
                   ") is negative";
        // With basept 8, indices 0 to 7 pass; repeated indices are not reported.
        if (index >= record.basept)
            return "index " + std::to_string(index) + " (entry " + std::to_string(m + 1) +
                   ") is not below basept " + std::to_string(record.basept);
    }
    return {};
}

} // namespace kalvex
