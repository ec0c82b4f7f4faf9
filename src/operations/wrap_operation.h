#pragma once
// The wrap of one topology onto another character as an operation (operation.h has the pattern).

#include "model/model.h"
#include "morph/landmark_pairs.h"
#include "operations/operation.h"
#include "wrap/wrap.h"

#include <string>

namespace kalvex::operations {

// The landmark pairs of a PAIRS file; a read error or a bad line is refused naming it.
LandmarkPairs readLandmarkPairsFile(const std::string& path);

// The source fitted onto the target's surface, guided by the pairs.
struct WrapInput {
    const CModel& source;
    std::string sourceLabel{};
    const CModel& target;
    std::string targetLabel{};
    const LandmarkPairs& pairs;
    std::string pairsLabel{}; // the PAIRS file the pairs come from, or empty
    WrapOptions options{};
    const Wording& wording;
    WrapProgress progress = {};
};
// The options' checks (usage refusals) and the source's, before the target is read.
void checkWrapSource(const WrapInput& input);

struct WrapOutput {
    CModel fitted; // the source's tables with the fitted positions
    WrapResult result;
    std::string report{}; // "*** Wrap ***"
};
WrapOutput wrap(const WrapInput& input);

} // namespace kalvex::operations
