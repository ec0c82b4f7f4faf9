#pragma once
// The current mix as a new record: model 2's shape against model 1, made as creation makes it.

#include "morph/morph_document.h"

#include <string>

namespace kalvex {

// The shape model 2 has now against model 1, with T = matchTolerance(model1, distanceFactor);
// named `name`, source model 1's name, target the name. Model 2 is compared up to the smaller
// vertex count.
MorphTarget currentShapeMorphTarget(const MorphDocument& doc, const std::string& name);

// Every record of the list applied with its weight (applyEveryMorphTarget), then the result as a
// record. Model 2 holds the mix afterwards.
MorphTarget combineMorphTargets(MorphDocument& doc, const std::string& name);

// The batch tool's combine: the same record as combineMorphTargets, made on model 1 alone
// (applyAllToModel1 on a copy of its positions). Model 1 keeps its shape, model 2 is untouched;
// the records' position maps are built as the application builds them.
MorphTarget combineOnModel1(MorphDocument& doc, const std::string& name);

// `base` when no record of the list has that name, else "base 2", "base 3", ... (the first free).
std::string uniqueMorphTargetName(const MorphTargetList& list, const std::string& base);

} // namespace kalvex
