#pragma once
// How a record made on a source mesh finds its vertices there, for the operations that carry
// records to another mesh (transfer, retarget): by index (basept must equal the source's vertex
// count) or by its stored positions through the position map with the source's tolerance.

#include "model/model.h"
#include "morph/morph_target.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex {

struct RecordOnSource {
    bool byPosition = false;
    std::vector<int32_t> map; // by position: source vertex per entry, or -1

    // The entries that have a delta and a vertex, and the source vertex of entry m (may be out of
    // range or -1).
    size_t entries(const MorphTarget& record) const;
    int32_t vertex(const MorphTarget& record, size_t m) const;
};

// Places record k on the source (`byPosition` as the operation's option; the record's own
// switch counts too) and fills `how`. Returns why it cannot go there, or empty. `verb` names the
// operation in the advice ("transfer", "retarget"). A record without displacements is no
// refusal: it keeps nothing anywhere.
std::string placeOnSource(const CModel& source, const MorphTarget& record, size_t k,
                          float distanceFactor, bool byPosition, std::string_view verb,
                          RecordOnSource& how);

// The record's displacement at every source vertex, as the application sums it at weight 1
// (0 where it keeps none).
std::vector<Vector3> displacementsOnSource(const CModel& source, const MorphTarget& record,
                                           const RecordOnSource& how);

// The records carried onto `target` (one per input record, in input order): a warning for each
// that keeps no vertex above the tolerance, and the refusal when none keeps any (else empty).
std::string judgeCarriedRecords(const MorphTargetList& inputs, const MorphTargetList& carried,
                                const CModel& target, float tolerance,
                                std::vector<std::string>& warnings);

// The model's name, or "(NoName)".
std::string meshName(const CModel& model);

} // namespace kalvex
