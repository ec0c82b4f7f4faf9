#pragma once
// Matching of a morph target's stored source positions against a model's positions: for each
// stored position, the first model position (lowest index) that is closer than T on every axis,
// each difference rounded to float, comparisons strict; -1 when none is. T = 0 or NaN matches
// nothing, and neither do NaN or infinite coordinates (their differences never compare below T).

#include "model/model.h"
#include "morph/morph_document.h"

#include <cstdint>
#include <vector>

namespace kalvex {

// The straightforward scan, |stored| x |positions| comparisons; the reference for the grid.
std::vector<int32_t> positionMapFullScan(const std::vector<Vector3>& positions,
                                         const std::vector<Vector3>& stored, float tolerance);
// The same map from a spatial grid of cell size 2T, built on several threads for a large model.
// Falls back to the full scan when T is infinite or the coordinates are too large for the grid's
// integer cells.
std::vector<int32_t> positionMapGrid(const std::vector<Vector3>& positions,
                                     const std::vector<Vector3>& stored, float tolerance);

// The same comparison, but the nearest of the positions within T (Euclidean distance of the float
// differences; ties to the lower index): the mirror's partner search, where several vertices
// can lie within T of a reflection.
std::vector<int32_t> nearestPositions(const std::vector<Vector3>& positions,
                                      const std::vector<Vector3>& stored, float tolerance);
std::vector<int32_t> nearestPositionsFullScan(const std::vector<Vector3>& positions,
                                              const std::vector<Vector3>& stored, float tolerance);

// Fills doc.MTList[k].positionMap against model 1 with T = matchTolerance(model1,
// distanceFactor). k must be a valid index.
void buildPositionMap(MorphDocument& doc, int32_t k);

} // namespace kalvex
