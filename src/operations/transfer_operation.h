#pragma once
// The transfer to another topology as an operation (operation.h has the pattern).

#include "model/model.h"
#include "morph/morph_target.h"
#include "operations/operation.h"
#include "transfer/transfer.h"

#include <string>

namespace kalvex::operations {

// The records, made on the source, carried onto the target by closest points on the source.
struct TransferInput {
    const CModel& source;
    std::string sourceLabel{};
    const MorphTargetList& records;
    const CModel& target;
    std::string targetLabel{};
    TransferOptions options{};
    const Wording& wording;
    TransferProgress progress = {};
    // Records without displacements are carried as they are (each keeps no vertex, with its
    // warning) instead of being refused: the window transfers its whole list.
    bool keepRecordsWithoutDisplacements = false;
};
// The checks of a transfer's source before any work (the target is read after them).
void checkTransferSource(const TransferInput& input);

struct TransferOutput {
    MorphTargetList records{}; // one per input record, in input order
    Warnings warnings;
    std::string report{}; // "*** Transfer MT ***"
    size_t targetVertices = 0;
    size_t outOfReach = 0; // target vertices without a candidate face
    size_t filled = 0;     // of those, the ones the fill gave a value
};
TransferOutput transfer(const TransferInput& input);

} // namespace kalvex::operations
