#pragma once
// Creation of a morph target from the two model slots (the panel's "MT作成").

#include "morph/application.h"
#include "morph/morph_document.h"

#include <cmath>
#include <string>

namespace kalvex {

// What a creation did, for the view and the shell to follow.
struct CreationOutcome {
    bool created = false;
    ApplicationOutcome application; // of the new record at weight 0, model 2 rebuilt
    explicit operator bool() const { return created; }
};

// Appends a record of the vertices that moved from model 1 to model 2 by more than
// matchTolerance on some axis (strictly), selects it and applies it with weight 0, model 2
// rebuilt (`options` say how to keep its normals). Nothing is changed unless both models have
// the same, non-zero number of positions. Showing model 2 afterwards is the view's.
CreationOutcome createMorphTarget(MorphDocument& doc, ApplicationOptions options = {});

// The record of that creation without touching the document: the vertices (up to the smaller
// count) that moved from `source` to `target` by more than matchTolerance(source, factor) on some
// axis, named after the target, basept the source's vertex count.
MorphTarget morphTargetBetween(const CModel& source, const CModel& target, float distanceFactor);

// The rule of what a record keeps: a displacement beyond the tolerance on some axis (strictly).
inline bool exceedsTolerance(const Vector3& d, float tolerance) {
    return std::fabs(d.x) > tolerance || std::fabs(d.y) > tolerance || std::fabs(d.z) > tolerance;
}

// The record name for a target model name: up to its first "." (the whole name without one).
std::string morphTargetNameFor(const std::string& modelName);

} // namespace kalvex
