#pragma once
// The retarget to another character of another topology, through a wrap, as an operation
// (operation.h has the pattern): SOURCE is fitted onto TARGET by the landmarks (FITTED, SOURCE's
// topology on TARGET's surface), the records are retargeted from SOURCE onto FITTED, and then
// transferred from FITTED onto TARGET by surface.

#include "model/model.h"
#include "morph/landmark_pairs.h"
#include "morph/morph_target.h"
#include "operations/operation.h"
#include "retarget/retarget.h"
#include "wrap/wrap.h"

#include <string>

namespace kalvex::operations {

struct RetargetAcrossInput {
    const CModel& source;
    std::string sourceLabel{};
    const MorphTargetList& records;
    const CModel& target;
    std::string targetLabel{};
    const LandmarkPairs& pairs;
    std::string pairsLabel{}; // the PAIRS file the pairs come from, or empty
    RetargetOptions retarget{};
    WrapOptions wrap{};
    const Wording& wording;
};
// The checks of the source, the records and the options before the target is read.
void checkRetargetAcrossSource(const RetargetAcrossInput& input);

struct RetargetAcrossOutput {
    CModel fitted;             // SOURCE fitted onto TARGET
    MorphTargetList records{}; // by index on TARGET, one per input record, in input order
    Warnings warnings;
    std::string
        report{}; // "*** Wrap ***", "*** Retarget MT ***" (onto FITTED), "*** Transfer MT ***"
};
RetargetAcrossOutput retargetAcross(const RetargetAcrossInput& input);

} // namespace kalvex::operations
