#pragma once
// The retarget to another character of the same topology as an operation (operation.h has the
// pattern).

#include "model/model.h"
#include "morph/morph_target.h"
#include "operations/operation.h"
#include "retarget/retarget.h"

#include <string>

namespace kalvex::operations {

// The records, made on the source (one character's neutral shape), carried onto the target
// (another character's, with the same vertices and faces).
struct RetargetInput {
    const CModel& source;
    std::string sourceLabel{};
    const MorphTargetList& records;
    const CModel& target;
    std::string targetLabel{};
    RetargetOptions options{};
    const Wording& wording;
    RetargetProgress progress = {};
};
// The checks of a retarget's source and options before any work (the target is read after
// them).
void checkRetargetSource(const RetargetInput& input);

struct RetargetOutput {
    MorphTargetList records{}; // one per input record, in input order
    Warnings warnings;
    std::string report{}; // "*** Retarget MT ***"
};
// Refuses a target of another topology, naming the first face or count that differs.
RetargetOutput retarget(const RetargetInput& input);

} // namespace kalvex::operations
