#pragma once
// Application of the morph targets: model 2 = model 1 + sum of weight x delta over the records
// that take part (only the selected one while selectedOnly is set), by index or by position.

#include "morph/morph_document.h"

namespace kalvex {

// Model 2 made afresh: a copy of model 1 named "MT_Applied", with one link per position, no
// changed flags and no position maps. Where every application after a change starts, and what
// model 2 goes back to when the list is emptied.
void resetModel2(MorphDocument& doc);

struct ApplicationOptions {
    // Model 2 made afresh from model 1 first, as after a change of the list or of a record's
    // matching (also done when rebuildApplied is set or model 2 has another shape). Refused at
    // the preconditions, the application sets rebuildApplied instead.
    bool rebuild = false;
    // Model 2's smoothing clusters kept current; the view's recomputed smooth shading reads them.
    bool clusters = true;
};

// What an application did to model 2, for the view and the shell to follow.
struct ApplicationOutcome {
    bool evaluated = false; // past the preconditions: model 2 evaluated again, mtApplied set
    bool rebuilt = false;   // model 2 was made afresh from model 1
    bool changed = false;   // rebuilt, or positions moved or put back: its picture is stale
    int64_t moves = 0;      // vertex moves
    // Whether any vertex moved: an application that moves none has failed.
    explicit operator bool() const { return moves > 0; }
};

// Sets the selected record's weight to `weight` and evaluates model 2 again. Nothing is changed
// when model 1 has no positions, the list is empty or the selected record has no indices. When
// vertices moved, or model 2 was rebuilt or put back from an earlier result, the normals of
// model 2 are recomputed (face normals of the faces that use a moved vertex and, with
// `clusters`, the clusters of every vertex of those faces). Records that break the record's
// invariants contribute only their sound entries.
ApplicationOutcome applyMorphTargets(MorphDocument& doc, float weight,
                                     const ApplicationOptions& options = {});

// What the applications since model 2 was last made afresh have moved, for a drawing of model 2
// to update only that: outside `vertices` model 2 has model 1's positions and marks, and only the
// faces and positions `part` lists have other normals and clusters. Null lists when the
// bookkeeping does not follow model 2 (then anything may have changed). A drawing made at the same
// `generation` and `steps` is current; at the same generation, what changed since lies in the
// lists.
struct Model2Moves {
    uint64_t generation = 0;
    uint64_t steps = 0;
    const std::vector<int32_t>* vertices = nullptr;
    const MovedPart* part = nullptr;
};
Model2Moves model2Moves(const MorphDocument& doc);

// Model 2's smoothing clusters brought in line with its positions after applications made
// without `clusters`: those of the part they moved are computed again. Nothing to do when no
// application has moved model 2 since it was rebuilt or replaced.
void refreshModel2Clusters(MorphDocument& doc);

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
// first record selected), as the batch tool's apply makes it.
ApplicationOutcome applyEveryMorphTarget(MorphDocument& doc);

} // namespace kalvex
