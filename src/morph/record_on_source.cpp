/*
 * Works out which source vertex each entry of a record moves, from the record's indices or from a
 * map built by position, and sums the deltas there. placeOnSource has to run first: it sets the
 * mode and the map in RecordOnSource that displacementsOnSource then reads through entries and
 * vertex. judgeCarriedRecords looks at records already carried to a target and turns empty ones
 * into warnings or a refusal.
 */
#include "morph/record_on_source.h"

#include "morph/position_map.h"
#include "morph/refusals.h"

#include <algorithm>

namespace kalvex {

size_t RecordOnSource::entries(const MorphTarget& record) const {
    // The shorter array sets the count, so 5 deltas with 3 indices give 3 entries and neither is
    // read past its end.
    return std::min(record.deltas.size(), byPosition ? map.size() : record.indices.size());
}

int32_t RecordOnSource::vertex(const MorphTarget& record, size_t m) const {
    return byPosition ? map[m] : record.indices[m];
}

std::string meshName(const CModel& model) {
    return model.name.empty() ? std::string(kNoName) : model.name;
}

std::string judgeCarriedRecords(const MorphTargetList& inputs, const MorphTargetList& carried,
                                const CModel& target, float tolerance,
                                std::vector<std::string>& warnings) {
    bool anyKept = false;
    for (size_t k = 0; k < carried.size(); ++k) {
        if (!carried[k].indices.empty())
            anyKept = true;
        else
            warnings.push_back(recordLabel(inputs[k], k) + " keeps no vertex of " +
                               meshName(target) + " above the tolerance");
    }
    // An empty carried list also leaves anyKept false and is refused.
    if (anyKept)
        return {};
    return "no morph target keeps a vertex of " + meshName(target) +
           " that moves more than the tolerance " + std::to_string(tolerance) +
           "; nothing to write";
}

std::string placeOnSource(const CModel& source, const MorphTarget& record, size_t k,
                          float distanceFactor, bool byPosition, std::string_view verb,
                          RecordOnSource& how) {
    how.byPosition = byPosition || record.byPosition;
    how.map.clear();
    const size_t count = source.positions.size();
    if (!how.byPosition) {
        // Both switches are off here, so noMoveReason takes its by-index path and returns the
        // vertex count sentence.
        if (!record.indices.empty() && static_cast<size_t>(std::max(record.basept, 0)) != count)
            return noMoveReason(record, k, source, distanceFactor, meshName(source)) + "; " +
                   std::string(verb) + " it by position to match its vertices";
        return {};
    }
    const float tolerance = matchTolerance(source, distanceFactor);
    how.map = positionMapGrid(source.positions, record.vertices, tolerance);
    // none_of is true for an empty map as well, so the test for indices keeps an empty record from
    // being refused.
    if (!record.indices.empty() &&
        std::none_of(how.map.begin(), how.map.end(), [](int32_t j) { return j >= 0; }))
        return recordLabel(record, k) + " matches no vertex of " + meshName(source) +
               " by position within the tolerance " + std::to_string(tolerance) +
               "; try a larger tolerance factor, or " + std::string(verb) +
               " it by index from the mesh it was made on";
    return {};
}

std::vector<Vector3> displacementsOnSource(const CModel& source, const MorphTarget& record,
                                           const RecordOnSource& how) {
    const size_t count = source.positions.size();
    std::vector<Vector3> d(count);
    for (size_t m = 0; m < how.entries(record); ++m) {
        const int32_t v = how.vertex(record, m);
        // Drops the -1 of unmatched entries and indices beyond the mesh; the sign is tested before
        // the cast, which would wrap it.
        if (v < 0 || static_cast<size_t>(v) >= count)
            continue;
        Vector3& sum = d[static_cast<size_t>(v)];
        const Vector3& delta = record.deltas[m];
        // Several entries may name one vertex, so deltas add up: x of 1 and 0.5 gives 1.5.
        sum = {sum.x + delta.x, sum.y + delta.y, sum.z + delta.z};
    }
    return d;
}

} // namespace kalvex
