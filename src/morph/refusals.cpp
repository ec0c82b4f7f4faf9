/*
 * Decides why a record cannot move model 1 and words the reason. noMoveCause sorts a record into
 * one cause, noMoveReason turns that cause into a sentence, and checkRecordsTakePart uses both
 * over a list to tell skipped records from a refused one. The overloads that take a document hand
 * its parts to the same code.
 */
#include "morph/refusals.h"

#include <algorithm>

namespace kalvex {

NoMoveCause noMoveCause(const MorphTarget& record, const CModel& model1) {
    // Comes first, so a record without indices gets this cause whatever its basept or mode.
    if (record.indices.empty())
        return NoMoveCause::NoDisplacements;
    if (record.byPosition) {
        const auto& map = record.positionMap;
        const bool matched = std::any_of(map.begin(), map.end(), [](int32_t j) { return j >= 0; });
        // An empty map means not known yet and gives None. A map of {-1, -1} gives
        // NoPositionMatch, {-1, 4} gives None.
        return map.empty() || matched ? NoMoveCause::None : NoMoveCause::NoPositionMatch;
    }
    if (static_cast<size_t>(std::max(record.basept, 0)) != model1.positions.size())
        return NoMoveCause::OtherVertexCount;
    return NoMoveCause::None;
}

NoMoveCause noMoveCause(const MorphDocument& doc, size_t k) {
    return noMoveCause(doc.MTList[k], doc.model1);
}

std::string recordLabel(const MorphTarget& record, size_t k) {
    return "morph target " + std::to_string(k + 1) + " \"" + record.name + "\"";
}

std::string noMoveReason(const MorphTarget& record, size_t k, const CModel& model1,
                         float distanceFactor, const std::string& baseName) {
    const std::string label = recordLabel(record, k);
    switch (noMoveCause(record, model1)) {
    case NoMoveCause::None:
        return {};
    case NoMoveCause::NoDisplacements:
        return label + " has no displacements";
    case NoMoveCause::OtherVertexCount:
        return label + " was made on a mesh of " + std::to_string(record.basept) +
               " vertices but " + baseName + " has " + std::to_string(model1.positions.size());
    case NoMoveCause::NoPositionMatch:
        return label + " matches no vertex of " + baseName + " by position within the tolerance " +
               std::to_string(matchTolerance(model1, distanceFactor)) + " (no position matched)";
    }
    return {};
}

std::string noMoveReason(const MorphDocument& doc, size_t k, const std::string& baseName) {
    return noMoveReason(doc.MTList[k], k, doc.model1, doc.distanceFactor, baseName);
}

TakingPart checkRecordsTakePart(const MorphTargetList& list, const CModel& model1,
                                const std::string& baseName, const std::string& remedy) {
    TakingPart out;
    for (size_t k = 0; k < list.size(); ++k) {
        const NoMoveCause cause = noMoveCause(list[k], model1);
        // The factor 0 never shows: only the NoPositionMatch sentence uses it, and this loop
        // ignores that cause.
        const std::string reason = noMoveReason(list[k], k, model1, 0.0f, baseName);
        if (cause == NoMoveCause::NoDisplacements) {
            out.warnings.push_back(reason + "; it is skipped");
        } else if (cause == NoMoveCause::OtherVertexCount) {
            out.refusal = reason + "; " + remedy;
            // The first misfit ends the loop; warnings gathered for earlier records stay in the
            // result beside the refusal.
            return out;
        }
    }
    return out;
}

} // namespace kalvex
