#pragma once
// Signs that two meshes hold the same vertices in another order, where working by index gives
// spikes instead of a shape: a pair whose creation moves nearly every vertex within the same
// bounds, or a record whose stored source positions lie in model 1 at other indices.

#include "morph/morph_target.h"

#include <cstddef>

namespace kalvex {

// Creation of `kept` vertices from the pair: true when nearly every vertex moved (90 %) while the
// two bounding boxes agree within the creation's tolerance.
bool pairLooksReordered(const CModel& source, const CModel& target, size_t kept,
                        float distanceFactor);

// Application by index of the record on model 1 (same vertex count): true when most of its stored
// source positions miss the vertex of their index and those tried are found at other indices.
bool recordLooksReordered(const MorphTarget& record, const CModel& model1, float distanceFactor);

} // namespace kalvex
