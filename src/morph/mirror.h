#pragma once
// Mirroring of a morph target across the plane x = 0 (or y = 0, z = 0) of its source model.
//
// The partner of source vertex v is the first source vertex (lowest index) within the tolerance
// T = matchTolerance(source, distanceFactor) of v's reflection, found as the position map does
// (per axis, strict <). The mirrored displacement at v is the reflection of the record's
// displacement at its partner; a vertex without a partner gets none and is counted.

#include "model/model.h"
#include "morph/morph_target.h"

#include <cstddef>
#include <string>

namespace kalvex {

enum class Axis { X = 0, Y = 1, Z = 2 };

// The coordinate of `p` along `axis`.
float& coordinate(Vector3& p, Axis axis);
float coordinate(const Vector3& p, Axis axis);

struct MirrorResult {
    MorphTarget record;        // keeps every vertex whose mirrored displacement is not zero
    size_t withoutPartner = 0; // source vertices with no vertex near their reflection
};

// The record must be by index on `source` (basept equal to its vertex count); entries whose index
// lies outside the source are ignored. The result keeps the record's basept, source and target,
// and is named by mirroredName.
MirrorResult mirrorMorphTarget(const CModel& source, const MorphTarget& record, Axis axis,
                               float distanceFactor);

// The name with its last side marker swapped (a whole token L/R, Left/Right or left/right
// between '_', '.', '-', ' ' or the name's ends; Left/Right ending the name after a lower-case
// letter; 左/右), or with "_mirror" appended when it has none.
std::string mirroredName(const std::string& name);

} // namespace kalvex
