#pragma once
// Transfer of morph targets to a mesh of another topology: each record, made on the source,
// becomes a record by index on the target.
//
// For every target vertex p with its vertex normal n(p) (normalised sum of the unit normals of
// the faces that use it), the candidates are the source triangles (each polygon cut as
// PolygonTriangulator cuts it) whose unit normal is within maxAngleDegrees of n(p) and which lie
// within maxDistance of p; q is the exact closest point to p on them. The angle limit keeps lips
// and eyelids apart within its reach (kAngleReachFactor of the source's mean box edge): a q more
// than that farther than the nearest triangle at any angle gives way to that triangle (a target
// floating off the surface, whose normals fold over in creases). p's displacement is the
// barycentric blend of the displacements of q's triangle's three source vertices (0 where the
// record keeps none). This pass runs once and serves every record. A vertex without candidates is
// out of reach: with `fill` it takes the harmonic blend of the reached vertices over the target's
// edges (a part of the target without any reached vertex stays 0), else 0.
//
// The new record: basept the target's vertex count; kept are the target vertices whose
// displacement exceeds matchTolerance(target, distanceFactor) on some axis (strictly); vertices
// their target positions; source the target's name; target and name the record's own.
//
// Records go onto the source by index (basept must equal the source's vertex count), or by
// position (options.byPosition, or the record's own byPosition) through the position map with
// matchTolerance(source, distanceFactor). Failures (no source triangle, no target vertex, a
// record that does not fit the source, a result in which no record keeps a vertex) come back
// with the reason, naming the mesh or record, and no records.

#include "model/model.h"
#include "morph/morph_target.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalvex {

struct TransferOptions {
    // Tolerance factor: of the source for position matching, of the target for kept vertices.
    float distanceFactor = 0.0001f;
    // Factor of the source's mean box edge (as the tolerance); none: no distance limit.
    std::optional<float> maxDistance;
    float maxAngleDegrees = 90.0f; // 0 ... 180
    bool fill = true;
    bool byPosition = false;
};

// Called on the calling thread with the fraction of the work done (0 ... 1).
using TransferProgress = std::function<void(float)>;

struct TransferResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> warnings; // e.g. a record that keeps no vertex
    MorphTargetList records;           // one per input record, in input order
    size_t targetVertices = 0;
    size_t outOfReach = 0; // target vertices without a candidate triangle
    size_t filled = 0;     // of those, the ones the fill gave a value
    bool fillUsed = false;

    explicit operator bool() const { return ok; }
};

TransferResult transferMorphTargets(const CModel& source, const MorphTargetList& records,
                                    const CModel& target, const TransferOptions& options,
                                    const TransferProgress& progress = {});

// As transferMorphTargets onto a part of a larger target (`target` holds the part's vertices
// and faces), keeping the vertices that move more than `keptTolerance` (the whole target's);
// with one, a record that keeps no vertex of the part is no failure and no warning: the caller
// judges the whole.
TransferResult transferOntoPart(const CModel& source, const MorphTargetList& records,
                                const CModel& target, const TransferOptions& options,
                                const TransferProgress& progress,
                                std::optional<float> keptTolerance);

// "*** Transfer MT ***", one "name: kept/basept" line per record, the out-of-reach count and
// an empty line, with "\r\n" line ends.
std::string transferReport(const TransferResult& result);

} // namespace kalvex
