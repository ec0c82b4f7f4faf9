#pragma once
// The operations (src/operations) as the Python module calls them, in plain C++. A refusal
// throws Failure (kalvex.Error) with the operation's sentence (option names as the Python
// keywords), or std::invalid_argument (ValueError) for a value out of its range; warnings are
// collected for the caller to pass on. Nothing here touches Python, so the callers run it with
// the interpreter lock released.

#include "exchange/gltf_export.h"
#include "exchange/scene_import.h"
#include "model/model.h"
#include "morph/morph_target.h"
#include "operations/operation.h"
#include "retarget/retarget.h"
#include "transfer/mirror.h"
#include "transfer/transfer.h"
#include "wrap/wrap.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kalvex::python {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Warnings = std::vector<std::string>;

// An operation's refusal as Failure or std::invalid_argument, its sentence as UTF-8 text.
[[noreturn]] void throwRefusal(const operations::Refusal& refusal);

// The OBJ reader as the GUI's load runs it; refuses other extensions.
void readObjFile(CModel& model, const std::string& path, Warnings& warnings);
// The OBJ writer (atomic); the path must end in .obj, and every position be finite. The
// library the model names is written
// beside it unless one is there (as kalvex-cli apply does).
void writeObjFile(const CModel& model, const std::string& path, Warnings& warnings);
// Every record of an .omt or .lmt file, as the load commands read them.
MorphTargetList readMorphTargetFileOrFail(const std::string& path, Warnings& warnings);
void writeOmtFile(const MorphTarget& record, const std::string& path);
// `weights` (one for all or one per record) are written as the list's default weights, as
// kalvex-cli import writes the file's; empty writes none.
void writeLmtFile(MorphTargetList records, const std::string& path,
                  const std::vector<float>& weights);

// One weight for every record or one per record ("weights" empty: `fallback` for all); each a
// finite number.
std::vector<float> weightPerRecord(const std::vector<float>& weights, size_t records,
                                   float fallback);

// `kalvex-cli create`: the record of the vertices that moved from `source` to `target`.
MorphTarget createRecord(const CModel& source, const CModel& target, float distanceFactor);

// `kalvex-cli apply`: the base's positions with every record added with its weight.
// Records without displacements are skipped with a warning.
std::vector<Vector3> applyRecords(const CModel& base, MorphTargetList records,
                                  const std::vector<float>& weights, bool byPosition,
                                  float distanceFactor, Warnings& warnings);

// How the source's vertices found what they mirror: a partner vertex, the surface near their
// reflection, or nothing (the same for every record of one mesh).
struct MirrorCounts {
    size_t vertices = 0;
    size_t partners = 0;
    size_t bySurface = 0;
    size_t withoutPartner = 0;
};

// `kalvex-cli mirror`: each record reflected across the plane axis = 0 of `source`; a vertex
// without a partner reads the surface within maxDistanceFactor of its reflection.
MorphTargetList mirrorRecords(const CModel& source, const MorphTargetList& records, Axis axis,
                              float distanceFactor, float maxDistanceFactor, MirrorCounts& counts);
// `kalvex-cli split`: NAME_L, NAME_R per record; a part that keeps no vertex is a warning.
MorphTargetList splitRecords(const CModel& source, const MorphTargetList& records, Axis axis,
                             float falloff, Warnings& warnings);
// `kalvex-cli combine`: the mix that applyRecords makes, as one record named `name`.
MorphTarget combineRecords(const CModel& base, MorphTargetList records,
                           const std::vector<float>& weights, bool byPosition, float distanceFactor,
                           const std::string& name, Warnings& warnings);

// The batch tool's "out of reach: R/N vertices, F filled".
struct TransferCounts {
    size_t targetVertices = 0;
    size_t outOfReach = 0;
    size_t filled = 0;
};

// `kalvex-cli transfer`: the records of `source` carried onto `to` by surface.
MorphTargetList transferRecords(const CModel& source, const MorphTargetList& records,
                                const CModel& to, const TransferOptions& options,
                                Warnings& warnings, TransferCounts& counts);

// `kalvex-cli retarget`: the records of `source` carried onto `to`, another character of the
// same topology.
MorphTargetList retargetRecords(const CModel& source, const MorphTargetList& records,
                                const CModel& to, const RetargetOptions& options,
                                Warnings& warnings);
// `kalvex-cli retarget --landmarks`: the records of `source` carried onto `to`, of another
// topology, through the wrap of `source` onto it (pairs read from `where` when not empty).
MorphTargetList retargetAcrossRecords(const CModel& source, const MorphTargetList& records,
                                      const CModel& to, const LandmarkPairs& pairs,
                                      const std::string& where, const RetargetOptions& options,
                                      Warnings& warnings);
// `kalvex-cli wrap`: `source` fitted onto `to`, guided by the pairs (read from the file `where`
// when it is not empty, which then names it in refusals).
void wrapMesh(const CModel& source, const CModel& to, const LandmarkPairs& pairs,
              const std::string& where, const WrapOptions& options, CModel& fitted);
// The pairs of a PAIRS file.
LandmarkPairs readLandmarkPairsFile(const std::string& path);

// `kalvex-cli import SCENE -o BASE.obj --targets ...`, BASE being the scene's name: the model
// (naming the library BASE.mtl when it has materials) and the records with the file's default
// weights.
ImportedScene importSceneFileOrFail(const std::string& path, const std::string& meshName,
                                    Warnings& warnings);

// `kalvex-cli export-gltf`.
GltfExportSummary exportGltfFile(const CModel& base, const MorphTargetList& records,
                                 const std::string& path, const std::vector<float>& weights,
                                 bool byPosition, float distanceFactor, bool dense,
                                 Warnings& warnings);

} // namespace kalvex::python
