/*
 * Carries records onto a mesh of another topology. The options and the source's records are
 * checked first, then the target's vertices, and only then does the transfer itself start; the two
 * topologies are not compared, since they may differ. A failed result becomes a Refusal, a good
 * one is unpacked into the output with its report and counts.
 */
#include "operations/transfer_operation.h"

#include "operations/checks.h"

namespace kalvex::operations {

void checkTransferSource(const TransferInput& input) {
    // The options first, as the batch tool checks them when it reads its command line.
    checkFactor(input.options.distanceFactor, input.wording.distance);
    // maxDistance is optional: when unset there is no factor to check.
    if (input.options.maxDistance)
        checkFactor(*input.options.maxDistance, input.wording.maxDistance);
    checkAngle(input.options.maxAngleDegrees, input.wording.maxAngle);
    checkRecordsOnSource(input.records, input.source, input.sourceLabel, !input.options.byPosition,
                         "transfer it with " + input.wording.byPosition +
                             " to match its vertices by position",
                         input.keepRecordsWithoutDisplacements);
}

TransferOutput transfer(const TransferInput& input) {
    checkTransferSource(input);
    checkVertices(input.target, input.targetLabel);
    TransferResult result = transferMorphTargets(input.source, input.records, input.target,
                                                 input.options, input.progress);
    if (!result)
        throw Refusal(result.error);
    TransferOutput out;
    // Built before the moves below, while the result is still whole.
    out.report = transferReport(result);
    out.warnings = std::move(result.warnings);
    out.records = std::move(result.records);
    out.targetVertices = result.targetVertices;
    out.outOfReach = result.outOfReach;
    out.filled = result.filled;
    return out;
}

} // namespace kalvex::operations
