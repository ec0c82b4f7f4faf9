#pragma once
// Whether what a file gave holds anything to work on. The readers accept a file without a single
// vertex or record line (an empty file, a text file with the extension of ours), since reporting
// what a file holds (the batch tool's info and list) must work on any file. Every command that
// makes something from its inputs refuses such an input with these reasons, in the GUI and in
// the batch tool alike.

#include "formats/file_result.h"
#include "model/model.h"
#include "morph/morph_target.h"

#include <cstddef>
#include <string>

namespace kalvex {

// "<path>: no vertices" when the model has no position.
FileResult checkModelUsable(const CModel& model, const std::string& path);

// A record with content: a basept, a vertex or a delta.
bool hasRecordContent(const MorphTarget& record);
// "<path>: no morph-target data (no basept, no vertex, no delta)" when none of the records from
// `first` on has content (also when there are none).
FileResult checkMorphTargetsUsable(const MorphTargetList& records, size_t first,
                                   const std::string& path);

} // namespace kalvex
