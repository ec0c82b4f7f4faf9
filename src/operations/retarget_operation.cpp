/*
 * Runs the same-topology retarget between the checks of its input and the packing of its output.
 * The options and records are checked before the target is looked at, then come the target's
 * vertices, the topology and the coordinates, so retargetMorphTargets is reached only with meshes
 * that passed all of these. Each failure leaves as a Refusal.
 */
#include "operations/retarget_operation.h"

#include "operations/checks.h"

namespace kalvex::operations {

void checkRetargetSource(const RetargetInput& input) {
    // The options first, as the batch tool checks them when it reads its command line.
    checkFactor(input.options.distanceFactor, input.wording.distance);
    checkFactor(input.options.radius, input.wording.radius);
    checkRecordsOnSource(input.records, input.source, input.sourceLabel, !input.options.byPosition,
                         "retarget it with " + input.wording.byPosition +
                             " to match its vertices by position");
}

RetargetOutput retarget(const RetargetInput& input) {
    checkRetargetSource(input);
    checkVertices(input.target, input.targetLabel);
    if (std::string why =
            topologyDifference(input.source, input.sourceLabel, input.target, input.targetLabel);
        !why.empty())
        throw Refusal(why);
    // The pairs hold pointers so that the initializer list doesn't copy both models and their
    // labels.
    for (const auto& [mesh, label] : {std::pair{&input.source, &input.sourceLabel},
                                      std::pair{&input.target, &input.targetLabel}})
        if (std::string why = nonFiniteVertex(*mesh, *label); !why.empty())
            throw Refusal(why);
    RetargetResult result = retargetMorphTargets(input.source, input.records, input.target,
                                                 input.options, input.progress);
    if (!result)
        throw Refusal(result.error);
    RetargetOutput out;
    // The report reads the whole result, so it's built before the moves below empty it.
    out.report = retargetReport(result);
    out.warnings = std::move(result.warnings);
    out.records = std::move(result.records);
    return out;
}

} // namespace kalvex::operations
