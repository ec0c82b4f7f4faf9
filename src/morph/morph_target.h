#pragma once
// One morph target: the kept vertices of a source/target pair, by index and by source position.

#include "model/model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex {

struct MorphTarget {
    float weight = 0.0f;
    float maxDelta = -1.0f; // length of the longest delta; -1 when there are none
    std::string name;
    std::string source; // model 1's name when made
    std::string target; // model 2's name when made
    bool byPosition = false;
    int32_t basept = 0; // source vertex count
    std::vector<int32_t> indices;
    std::vector<int32_t> positionMap; // derived: model 1 index per kept vertex, or -1
    std::vector<Vector3> vertices;    // source positions
    std::vector<Vector3> deltas;      // target - source

    bool operator==(const MorphTarget&) const = default;
};

using MorphTargetList = std::vector<MorphTarget>;

// Empties every field but maxDelta, which every path that adds records recomputes.
void reset(MorphTarget& record);
void updateMaxDelta(MorphTarget& record);
void updateAllMaxDelta(MorphTargetList& list);
// T = (sum of the bounding-box extents) * factor / 3, rounded to float; 0 without positions.
float matchTolerance(const CModel& model, float factor);
// Removes list[index] when it exists; otherwise does nothing.
void eraseMorphTarget(MorphTargetList& list, int32_t index);
// Whether a record may carry the name: not empty, not only blanks (a list file's
// "morphtarget <name>" line needs one), and without a line break (it would end that line).
bool isUsableMorphTargetName(std::string_view name);

// Why a record read from a file cannot be used (lists of unequal length, an index outside
// 0..basept-1), or empty when it is sound.
std::string invariantViolation(const MorphTarget& record);

} // namespace kalvex
