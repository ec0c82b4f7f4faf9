#pragma once
// The checks the operations make of their input, each with its refusal sentence (a `Refusal`).
// Front ends call them where they want a refusal before reading their next file.

#include "model/model.h"
#include "morph/morph_document.h"
#include "morph/morph_target.h"
#include "operations/operation.h"

#include <string>
#include <vector>

namespace kalvex::operations {

// The shortest text that reads back as the value ("-1", "0.0001", "nan"), for sentences.
std::string numberText(float value);
// "1 morph target", "2 morph targets".
std::string morphTargetCount(size_t count);

// A tolerance factor (or falloff) that is not a finite number >= 0 is a usage refusal.
void checkFactor(float value, const std::string& name);
// An angle in degrees outside 0 ... 180 (or NaN) is a usage refusal.
void checkAngle(float degrees, const std::string& name);
// "<label>: no vertices" when the model has no position, "<label>: vertex N is not a finite
// point (...)" when one is not finite: what the operations that make or move geometry take.
void checkVertices(const CModel& model, const std::string& label);
// "<label>: morph target \"name\": the delta of vertex I is not a finite number (...)", or its
// stored position (formats/input_checks.h).
void checkRecordsFinite(const MorphTargetList& records, const std::string& label);
// Records that cannot move anything whatever the weight, refused before any work with the core's
// reasons (morph/refusals.h): no displacements, or by index with a basept other than the model's
// vertex count; `remedy` ends the latter. `allowEmpty`: records without displacements pass (they
// are carried as they are).
void checkRecordsFit(const MorphTargetList& list, const CModel& model, const std::string& label,
                     const std::string& remedy, bool allowEmpty = false);
// What the operations that carry records from a source need (mirror, split, transfer, retarget):
// some records, finite numbers in the source and the records, and by index (`byIndex`) records
// that fit the source as checkRecordsFit says.
void checkRecordsOnSource(const MorphTargetList& records, const CModel& source,
                          const std::string& label, bool byIndex, const std::string& remedy,
                          bool allowEmpty = false);
// After a by-position application: a record that matched no vertex of model 1.
void checkMatchesByPosition(const MorphDocument& doc, const std::string& label,
                            const Wording& wording);
// One weight for all records or one per record. Another count is refused (the batch tool gives
// it as a usage error; a Python caller gets kalvex.Error, as for the weights' other faults).
void checkWeightCount(size_t weights, size_t records, const Wording& wording);
// checkWeightCount and weights that are finite numbers (a usage refusal otherwise), then the
// weight of every record (`fallback` when none is given).
std::vector<float> weightPerRecord(const std::vector<float>& weights, size_t records,
                                   float fallback, const Wording& wording);

// The extensions the file operations read.
void checkObjPath(const std::string& path);
void checkMorphTargetPath(const std::string& path);
void checkScenePath(const std::string& path);

} // namespace kalvex::operations
