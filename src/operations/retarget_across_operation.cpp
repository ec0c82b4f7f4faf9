#include "operations/retarget_across_operation.h"

#include "operations/retarget_operation.h"
#include "operations/transfer_operation.h"
#include "operations/wrap_operation.h"

namespace kalvex::operations {
namespace {

WrapInput wrapInput(const RetargetAcrossInput& input) {
    return {.source = input.source,
            .sourceLabel = input.sourceLabel,
            .target = input.target,
            .targetLabel = input.targetLabel,
            .pairs = input.pairs,
            .pairsLabel = input.pairsLabel,
            .options = input.wrap,
            .wording = input.wording};
}

} // namespace

void checkRetargetAcrossSource(const RetargetAcrossInput& input) {
    // The retarget's checks of the source and records, with the source standing for FITTED,
    // which has its topology.
    checkRetargetSource({.source = input.source,
                         .sourceLabel = input.sourceLabel,
                         .records = input.records,
                         .target = input.source,
                         .targetLabel = input.sourceLabel,
                         .options = input.retarget,
                         .wording = input.wording});
    checkWrapSource(wrapInput(input));
}

RetargetAcrossOutput retargetAcross(const RetargetAcrossInput& input) {
    checkRetargetAcrossSource(input);
    WrapOutput wrapped = wrap(wrapInput(input));
    RetargetAcrossOutput out;
    out.fitted = std::move(wrapped.fitted);
    const std::string fittedLabel = input.sourceLabel + " fitted onto " + input.targetLabel;
    RetargetOutput retargeted = retarget({.source = input.source,
                                          .sourceLabel = input.sourceLabel,
                                          .records = input.records,
                                          .target = out.fitted,
                                          .targetLabel = fittedLabel,
                                          .options = input.retarget,
                                          .wording = input.wording});
    TransferOptions carry;
    carry.distanceFactor = input.retarget.distanceFactor;
    TransferOutput transferred = transfer({.source = out.fitted,
                                           .sourceLabel = fittedLabel,
                                           .records = retargeted.records,
                                           .target = input.target,
                                           .targetLabel = input.targetLabel,
                                           .options = carry,
                                           .wording = input.wording});
    out.records = std::move(transferred.records);
    out.warnings = std::move(retargeted.warnings);
    out.warnings.insert(out.warnings.end(), transferred.warnings.begin(),
                        transferred.warnings.end());
    out.report = wrapped.report + retargeted.report + transferred.report;
    return out;
}

} // namespace kalvex::operations
