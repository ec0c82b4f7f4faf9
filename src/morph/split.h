#pragma once
// Splitting of a morph target into a left (+ side) and a right part with a smooth band between.
//
// For a kept vertex with coordinate c along the axis, W = falloff x the source's box size along
// it, t = clamp((c + W/2) / W, 0, 1) and w = t^2 (3 - 2t); with W = 0, w is 1 above 0, 0.5 at 0
// and 0 below. The left part is w x d rounded to six decimals, the right part d (as written, six
// decimals) minus that, so that the two written records add up to the written record exactly.

#include "model/model.h"
#include "morph/axis.h"
#include "morph/morph_target.h"

namespace kalvex {

struct SplitResult {
    MorphTarget left;  // NAME_L, the + side
    MorphTarget right; // NAME_R
};

// The weight of the left part at coordinate c for a band of width W (>= 0; an infinite band
// gives 0.5 everywhere).
double splitWeight(double c, double bandWidth);

// The record must be by index on `source`; entries whose index lies outside it are ignored.
// Each part keeps the vertices whose part is not zero, and the record's basept, source and
// target.
SplitResult splitMorphTarget(const CModel& source, const MorphTarget& record, Axis axis,
                             float falloff);

} // namespace kalvex
