#pragma once
// Application of the morph targets: model 2 = model 1 + sum of weight x delta over the records
// that take part (only the selected one while selectedOnly is set), by index or by position.

#include "morph/morph_document.h"

namespace kalvex {

// Sets the selected record's weight to `weight` and evaluates model 2 again. False, with nothing
// changed, when model 1 has no positions, the list is empty or the selected record has no
// indices; false when no vertex was moved. When vertices moved, or model 2 was rebuilt or put
// back from an earlier result, the normals of model 2 are recomputed (face normals of the faces
// that use a moved vertex; smooth clusters of the moved vertices in shading mode 1) and the
// view's display lists are dropped and it is redrawn; otherwise nothing is refreshed.
// Records that break the record's invariants contribute only their sound entries.
bool applyMorphTargets(MorphDocument& doc, ViewRefresh& view, float weight);

// The batch tool's application on one model: every record with its own weight, each by position
// or by index as it says, added straight onto model 1's positions in list order. Model 1 ends as
// model 2 would after applyMorphTargets with selectedOnly off (positions bit for bit; no marks,
// normals, links or undo state, which nothing reads there). The position maps are built first,
// against the unmoved model. Returns the number of vertex moves; 0 when model 1 has no positions.
int64_t applyAllToModel1(MorphDocument& doc);
// The same with record k alone at `weight`, as applyMorphTargets with selectedOnly on and k
// selected would move model 2; its position map is built first, against the unmoved model.
int64_t applyOneToModel1(MorphDocument& doc, size_t k, float weight);

// Model 2 rebuilt from model 1 with every record at its own weight ("選択MTのみ適用" off, the
// first record selected), as the batch tool's apply makes it. False when no vertex moved.
bool applyEveryMorphTarget(MorphDocument& doc, ViewRefresh& view);

} // namespace kalvex
