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

// "<path>: vertex N is not a finite point (x y z)" for the first position (N from 1, as the OBJ
// counts) with a NaN or infinite coordinate: the commands that make or move geometry refuse it.
FileResult checkModelFinite(const CModel& model, const std::string& path);
// "<path>: morph target \"name\": the delta of vertex I is not a finite number (x y z)" (or
// "the position of vertex I", its stored source position; I as the file's index line gives it)
// for the records from `first` on.
FileResult checkMorphTargetsFinite(const MorphTargetList& records, size_t first,
                                   const std::string& path);
// Why a weight cannot be used: "must be a finite number: <as written>"; empty when it can.
std::string weightRefusal(double value, const std::string& written);
// Why a tolerance factor (a distance) cannot be used: "must be a finite number of at least 0:
// <as written>"; empty when it can.
std::string toleranceFactorRefusal(double value, const std::string& written);

// A record with content: a basept, a vertex or a delta.
bool hasRecordContent(const MorphTarget& record);
// "<path>: no morph-target data (no basept, no vertex, no delta)" when none of the records from
// `first` on has content (also when there are none).
FileResult checkMorphTargetsUsable(const MorphTargetList& records, size_t first,
                                   const std::string& path);

} // namespace kalvex
