#pragma once
// Retargeting of morph targets to another character of the same topology: each record, made on
// the source's neutral shape, becomes a record by index on the target's neutral shape.
//
// d_i is the record's displacement at source vertex i (0 where it keeps none). The new
// displacement at target vertex i is, by `space`:
// - Global: d_i, as apply by index would put it.
// - Local: R_i d_i, R_i the local frame of vertex i over the source vertices within `radius` x
//   the source's mean box edge (see local_frames.h); with `scale` A_i d_i, A_i the
//   neighbourhood's linear map, and for a move longer than kFarMove radii the mean of A_i d_i and
//   of the map of the ball where the move ends applied to d_i.
// - Gradient: deformation transfer with the source's deformation taken into the target's map
//   (see gradient_transfer.h); a part the record moves whole is held lightly to the Local result
//   with scale.
//
// The new record: basept the target's vertex count; kept are the target vertices whose
// displacement exceeds matchTolerance(target, distanceFactor) on some axis (strictly); vertices
// their target positions; source the target's name; name and target the record's own.
//
// Records go onto the source by index (basept must equal its vertex count) or by position (the
// option, or the record's own switch) with matchTolerance(source, distanceFactor). Failures (the
// two meshes of another topology, naming the first face or count that differs; a coordinate that
// is not a finite number; no record; a record that does not fit the source; a result in which no
// record keeps a vertex) come back with the reason and no records.

#include "model/model.h"
#include "morph/morph_target.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex {

enum class RetargetSpace { Global, Local, Gradient };

// "global", "local", "gradient".
std::string_view retargetSpaceName(RetargetSpace space);
std::optional<RetargetSpace> retargetSpaceNamed(std::string_view name);

struct RetargetOptions {
    RetargetSpace space = RetargetSpace::Local;
    float radius = 0.05f; // factor of the source's mean box edge; finite, not negative
    bool scale = false;   // Local: by the neighbourhoods' linear maps (size and stretch)
    // Tolerance factor: of the source for position matching, of the target for kept vertices.
    float distanceFactor = 0.0001f;
    bool byPosition = false;
};

// Called on the calling thread with the fraction of the work done (0 ... 1).
using RetargetProgress = std::function<void(float)>;

struct RetargetResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> warnings; // e.g. a record that keeps no vertex
    MorphTargetList records;           // one per input record, in input order

    explicit operator bool() const { return ok; }
};

// Why `target` is not of `source`'s topology (vertex or face counts, or the first face whose
// corners differ), naming the two by their labels, or empty when it is.
std::string topologyDifference(const CModel& source, const std::string& sourceLabel,
                               const CModel& target, const std::string& targetLabel);

// Why a mesh cannot take part (its first coordinate that is not a finite number), or empty.
std::string nonFiniteVertex(const CModel& model, const std::string& label);

RetargetResult retargetMorphTargets(const CModel& source, const MorphTargetList& records,
                                    const CModel& target, const RetargetOptions& options,
                                    const RetargetProgress& progress = {});

// "*** Retarget MT ***", one "name: kept/basept" line per record and an empty line, with "\r\n"
// line ends.
std::string retargetReport(const RetargetResult& result);

} // namespace kalvex
