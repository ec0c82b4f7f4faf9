#pragma once
// Why a record moves no vertex of model 1 whatever its weight, in one wording for every front
// end: the batch tool's apply and glTF export fail with it, the GUI writes it to the information
// pane. The text names the record and says what does not fit; each caller adds what the user can
// do there (an option of the batch tool, a switch of the panel).

#include "morph/morph_document.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kalvex {

enum class NoMoveCause {
    None,             // the record moves a vertex, or it is not known yet (see noMoveCause)
    NoDisplacements,  // no index at all
    OtherVertexCount, // by index, made on a mesh of another vertex count
    NoPositionMatch,  // by position, no stored position matched a vertex
};

// The cause for a record on model 1. By position it needs the record's position map, which
// application builds; before that it gives None.
NoMoveCause noMoveCause(const MorphTarget& record, const CModel& model1);
// The same for record k of the document's list.
NoMoveCause noMoveCause(const MorphDocument& doc, size_t k);

// "morph target 2 \"smile\"": its place in the list (from 1) and its name.
std::string recordLabel(const MorphTarget& record, size_t k);

// The label of record k and the cause, e.g. "morph target 1 \"smile\" was made on a mesh of 507
// vertices but head.obj has 176", with `baseName` for model 1 (the tolerance of by-position
// matching from `distanceFactor`); empty for NoMoveCause::None.
std::string noMoveReason(const MorphTarget& record, size_t k, const CModel& model1,
                         float distanceFactor, const std::string& baseName);
// The same for record k of the document's list.
std::string noMoveReason(const MorphDocument& doc, size_t k, const std::string& baseName);

// What apply and combine do with the records before any work. A record without displacements
// (a target that is zero at rest, as imports of animated files carry) is skipped: it adds nothing
// at any weight, and a warning names it. A record by index made on a mesh of another vertex count
// is refused, the reason ending in `remedy`. By-position records are checked after application.
struct TakingPart {
    std::string refusal; // empty when every record may take part
    std::vector<std::string> warnings;
};
TakingPart checkRecordsTakePart(const MorphTargetList& list, const CModel& model1,
                                const std::string& baseName, const std::string& remedy);

} // namespace kalvex
