#pragma once
// Creation of a morph target from the two model slots (the panel's "MT作成").

#include "morph/morph_document.h"

#include <string>

namespace kalvex {

// Appends a record of the vertices that moved from model 1 to model 2 by more than
// matchTolerance on some axis (strictly), selects it and applies it with weight 0; then shows
// model 2 (currentSlot 1), re-applies the pivot mode, redraws and clears model 2's selection.
// False, with nothing changed, unless both models have the same, non-zero number of positions.
bool createMorphTarget(MorphDocument& doc, ViewRefresh& view);

// The record of that creation without touching the document: the vertices (up to the smaller
// count) that moved from `source` to `target` by more than matchTolerance(source, factor) on some
// axis, named after the target, basept the source's vertex count.
MorphTarget morphTargetBetween(const CModel& source, const CModel& target, float distanceFactor);

// The record name for a target model name: up to its first "." (the whole name without one).
std::string morphTargetNameFor(const std::string& modelName);

} // namespace kalvex
