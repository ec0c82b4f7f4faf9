#pragma once
// Mirroring of a morph target across the plane x = 0 (or y = 0, z = 0) of its source model.
//
// The partner of source vertex v is the nearest source vertex (ties to the lower index) within
// the tolerance T = matchTolerance(source, distanceFactor) of v's reflection, compared as the
// position map compares (per axis, strict <). The mirrored displacement at v is the reflection of
// the record's displacement at its partner. A vertex without a partner (a sculpted head is never
// exactly symmetric) takes, reflected, the record's displacement at the closest point of the
// source surface to its reflection, as the transfer finds it (barycentric in the closest
// triangle, the transfer's angle rule against v's reflected normal), within maxDistance; beyond
// it v gets none. Each kind is counted.

#include "model/model.h"
#include "morph/axis.h"
#include "morph/morph_target.h"
#include "transfer/surface_query.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kalvex {

struct MirrorOptions {
    Axis axis = Axis::X;
    float distanceFactor = 0.0001f; // the partner search's tolerance factor
    // The reach of the surface, a factor of the source's mean box edge (as the tolerance).
    float maxDistanceFactor = 0.01f;
};

// Where every source vertex takes its mirrored displacement from: made once per mesh and axis,
// it serves every record.
struct MirrorMatch {
    std::vector<int32_t> partner;      // per vertex, its partner or -1
    std::vector<SurfacePoint> surface; // per vertex without a partner: the point, if reached
    size_t partners = 0;               // vertices with a partner
    size_t bySurface = 0;              // vertices without one that the surface reached
    size_t none = 0;                   // the others
    std::string error;                 // the surface search failed (empty: ready)
};

MirrorMatch mirrorMatch(const CModel& source, const MirrorOptions& options);

struct MirrorResult {
    MorphTarget record; // keeps every vertex whose mirrored displacement is not zero
    size_t partners = 0;
    size_t bySurface = 0;
    size_t withoutPartner = 0; // neither a partner nor a surface point within reach
    std::string error;         // as the match's; the record is empty then
};

// The record must be by index on `source` (basept equal to its vertex count); entries whose index
// lies outside the source are ignored. The result keeps the record's basept, source and target,
// and is named by mirroredName.
MirrorResult mirrorMorphTarget(const CModel& source, const MirrorMatch& match,
                               const MorphTarget& record, Axis axis);
// The same with a match made for this record alone.
MirrorResult mirrorMorphTarget(const CModel& source, const MorphTarget& record,
                               const MirrorOptions& options);
MirrorResult mirrorMorphTarget(const CModel& source, const MorphTarget& record, Axis axis,
                               float distanceFactor);

// "Mirror partners: P, by surface: S, none: N".
std::string mirrorCountsLine(const MirrorResult& result);

// The name with its last side marker swapped (a whole token L/R, Left/Right or left/right
// between '_', '.', '-', ' ' or the name's ends; Left/Right ending the name after a lower-case
// letter; 左/右), or with "_mirror" appended when it has none.
std::string mirroredName(const std::string& name);

} // namespace kalvex
