/*
 * Carries each call of the Python module to one of the operations in ops. A call packs its
 * arguments into the operation's input, with mesh labels and Python wording for the messages, and
 * runs it through orFailure, which turns a Refusal into the exceptions that the module reports.
 * Where an operation returns warnings that are passed on, append adds them as text to the caller's
 * list, and the result is then moved out of the operation's output. The caller's lists, counts and
 * meshes are written after the operation has returned, so a refusal leaves them as they were.
 */
#include "python/operations.h"

#include "formats/lmt_format.h"
#include "formats/text_encoding.h"
#include "formats/text_scan.h"
#include "operations/checks.h"
#include "operations/file_operations.h"
#include "operations/record_operations.h"
#include "operations/retarget_across_operation.h"
#include "operations/retarget_operation.h"
#include "operations/transfer_operation.h"
#include "operations/wrap_operation.h"

namespace kalvex::python {
namespace {

namespace ops = operations;

// Runs the operation and returns its result by value; an operation that returns nothing works too.
// Only a Refusal is translated: other exceptions, such as std::bad_alloc, pass through unchanged.
// The catch branch needs no return value because throwRefusal is declared noreturn.
template <class Operation> auto orFailure(Operation&& operation) {
    try {
        return operation();
    } catch (const ops::Refusal& refusal) {
        throwRefusal(refusal);
    }
}

// Meshes made in Python may have no name; sentences then say which argument is meant.
std::string meshLabel(const CModel& model, const char* argument) {
    // With the argument "base", an unnamed mesh is called "the base mesh"; a named one goes by its
    // own name, made displayable because names are raw bytes.
    return model.name.empty() ? std::string("the ") + argument + " mesh" : displayUtf8(model.name);
}

// Warnings name paths and meshes, which are bytes; Python takes text.
void append(Warnings& warnings, const ops::Warnings& more) {
    for (const std::string& warning : more)
        warnings.push_back(displayUtf8(warning));
}

} // namespace

// The kind alone picks the exception type, so a new RefusalKind becomes a Failure unless it is
// added here. The sentence is converted first because it may quote paths or names that are not
// UTF-8, while Python decodes an exception's message as UTF-8.
void throwRefusal(const operations::Refusal& refusal) {
    if (refusal.kind == ops::RefusalKind::Usage)
        throw std::invalid_argument(displayUtf8(refusal.what()));
    throw Failure(displayUtf8(refusal.what()));
}

void readObjFile(CModel& model, const std::string& path, Warnings& warnings) {
    ops::ReadModelOutput read = orFailure([&] { return ops::readModel(path); });
    append(warnings, read.warnings);
    // Replaced last, so a file that is refused leaves the caller's mesh whole.
    model = std::move(read.model);
}

void writeObjFile(const CModel& model, const std::string& path, Warnings& warnings) {
    // The writer returns nothing but its warnings, so the result goes straight into append.
    append(warnings, orFailure([&] { return ops::writeModel(model, path); }));
}

MorphTargetList readMorphTargetFileOrFail(const std::string& path, Warnings& warnings) {
    ops::ReadRecordsOutput read = orFailure([&] { return ops::readRecords(path, false); });
    append(warnings, read.warnings);
    // The move has to be spelled out: a member of a local variable is copied by a plain return,
    // which here would duplicate every displacement. The functions below that return part of an
    // output do the same.
    return std::move(read.records);
}

void writeOmtFile(const MorphTarget& record, const std::string& path) {
    orFailure([&] {
        // The path is checked before writing, so a refused one never reaches writeRecords, which
        // takes a list and here gets a list of one.
        ops::checkOutputPath(path, ops::OutputKind::Omt);
        ops::writeRecords({record}, path);
    });
}

// Takes the records by value because the weights are stored in them before writing; the caller's
// own list keeps its weights.
void writeLmtFile(MorphTargetList records, const std::string& path,
                  const std::vector<float>& weights) {
    orFailure([&] {
        ops::checkOutputPath(path, ops::OutputKind::Lmt);
        if (weights.empty())
            return ops::writeRecords(records, path);
        // Spreads the weights before any record is changed: {0.5} for three records gives 0.5,
        // 0.5, 0.5, and {0.2, 0.8} for two gives one each. The fallback of 0 has no effect, since
        // empty weights returned above. A refusal here comes before the file is written.
        const std::vector<float> perRecord =
            ops::weightPerRecord(weights, records.size(), 0.0f, ops::pythonWording());
        for (size_t k = 0; k < records.size(); ++k)
            records[k].weight = perRecord[k];
        // LmtWeights::Written goes with the weights just stored; the call for empty weights above
        // leaves it out.
        ops::writeRecords(records, path, LmtWeights::Written);
    });
}

// For callers that need the spread weights themselves: empty weights with three records and a
// fallback of 1 give 1, 1, 1. Refusals surface as in the operations, with Python's argument names.
std::vector<float> weightPerRecord(const std::vector<float>& weights, size_t records,
                                   float fallback) {
    return orFailure(
        [&] { return ops::weightPerRecord(weights, records, fallback, ops::pythonWording()); });
}

// Reading .record from the temporary output moves the record out without a copy.
MorphTarget createRecord(const CModel& source, const CModel& target, float distanceFactor) {
    return orFailure([&] {
               return ops::create({.source = source,
                                   .sourceLabel = meshLabel(source, "source"),
                                   .target = target,
                                   .targetLabel = meshLabel(target, "target"),
                                   .distanceFactor = distanceFactor,
                                   .wording = ops::pythonWording()});
           })
        .record;
}

// The records are taken by value and moved into the operation, so the parameter must not be read
// after the call. A caller that needs its list again has to pass a copy.
std::vector<Vector3> applyRecords(const CModel& base, MorphTargetList records,
                                  const std::vector<float>& weights, bool byPosition,
                                  float distanceFactor, Warnings& warnings) {
    ops::ApplyOutput applied = orFailure([&] {
        return ops::apply({.base = base,
                           .baseLabel = meshLabel(base, "base"),
                           .records = std::move(records),
                           .weights = weights,
                           .byPosition = byPosition,
                           .distanceFactor = distanceFactor,
                           .wording = ops::pythonWording()});
    });
    append(warnings, applied.warnings);
    return std::move(applied.positions);
}

MorphTargetList mirrorRecords(const CModel& source, const MorphTargetList& records, Axis axis,
                              float distanceFactor, float maxDistanceFactor, MirrorCounts& counts) {
    ops::MirrorOutput mirrored = orFailure([&] {
        return ops::mirror({.source = source,
                            .sourceLabel = meshLabel(source, "source"),
                            .records = records,
                            .axis = axis,
                            .distanceFactor = distanceFactor,
                            .maxDistanceFactor = maxDistanceFactor,
                            .wording = ops::pythonWording()});
    });
    // Filled by position, so the order must match the fields of MirrorCounts: vertices, partners,
    // bySurface, withoutPartner. All four are size_t, and a swap would compile unnoticed. The
    // first is counted from the mesh, the others come from the operation.
    counts = {source.positions.size(), mirrored.partners, mirrored.bySurface,
              mirrored.withoutPartner};
    return std::move(mirrored.records);
}

// The records come by const reference and the parts are returned as a new list, so the caller
// keeps the originals.
MorphTargetList splitRecords(const CModel& source, const MorphTargetList& records, Axis axis,
                             float falloff, Warnings& warnings) {
    ops::SplitOutput parts = orFailure([&] {
        return ops::split({.source = source,
                           .sourceLabel = meshLabel(source, "source"),
                           .records = records,
                           .axis = axis,
                           .falloff = falloff,
                           .wording = ops::pythonWording()});
    });
    append(warnings, parts.warnings);
    return std::move(parts.records);
}

MorphTarget combineRecords(const CModel& base, MorphTargetList records,
                           const std::vector<float>& weights, bool byPosition, float distanceFactor,
                           const std::string& name, Warnings& warnings) {
    ops::CombineOutput combined = orFailure([&] {
        // The input has the same fields as in applyRecords, so weights and vertex matching are
        // given the same way; only the name of the mix is passed beside it. The records are moved
        // from here too.
        return ops::combine({.base = base,
                             .baseLabel = meshLabel(base, "base"),
                             .records = std::move(records),
                             .weights = weights,
                             .byPosition = byPosition,
                             .distanceFactor = distanceFactor,
                             .wording = ops::pythonWording()},
                            name);
    });
    append(warnings, combined.warnings);
    return std::move(combined.mix);
}

MorphTargetList transferRecords(const CModel& source, const MorphTargetList& records,
                                const CModel& to, const TransferOptions& options,
                                Warnings& warnings, TransferCounts& counts) {
    ops::TransferOutput moved = orFailure([&] {
        return ops::transfer({.source = source,
                              .sourceLabel = meshLabel(source, "source"),
                              .records = records,
                              .target = to,
                              .targetLabel = meshLabel(to, "target"),
                              .options = options,
                              .wording = ops::pythonWording()});
    });
    append(warnings, moved.warnings);
    // By position again, with the total first: "out of reach: 3/500 vertices, 2 filled" is stored
    // as 500, 3, 2, not in the order of the sentence.
    counts = {moved.targetVertices, moved.outOfReach, moved.filled};
    return std::move(moved.records);
}

// Needs no landmark pairs, unlike retargetAcrossRecords, because both meshes share one topology
// and vertices correspond by themselves.
MorphTargetList retargetRecords(const CModel& source, const MorphTargetList& records,
                                const CModel& to, const RetargetOptions& options,
                                Warnings& warnings) {
    ops::RetargetOutput moved = orFailure([&] {
        return ops::retarget({.source = source,
                              .sourceLabel = meshLabel(source, "source"),
                              .records = records,
                              .target = to,
                              .targetLabel = meshLabel(to, "target"),
                              .options = options,
                              .wording = ops::pythonWording()});
    });
    append(warnings, moved.warnings);
    return std::move(moved.records);
}

MorphTargetList retargetAcrossRecords(const CModel& source, const MorphTargetList& records,
                                      const CModel& to, const LandmarkPairs& pairs,
                                      const std::string& where, const RetargetOptions& options,
                                      Warnings& warnings) {
    ops::RetargetAcrossOutput moved = orFailure([&] {
        // The retarget options go into .retarget here, not .options as in retargetRecords. The
        // pairs are already read: `where` serves only as their label and is not opened in this
        // function.
        return ops::retargetAcross({.source = source,
                                    .sourceLabel = meshLabel(source, "source"),
                                    .records = records,
                                    .target = to,
                                    .targetLabel = meshLabel(to, "target"),
                                    .pairs = pairs,
                                    .pairsLabel = where,
                                    .retarget = options,
                                    .wording = ops::pythonWording()});
    });
    append(warnings, moved.warnings);
    return std::move(moved.records);
}

void wrapMesh(const CModel& source, const CModel& to, const LandmarkPairs& pairs,
              const std::string& where, const WrapOptions& options, CModel& fitted) {
    ops::WrapOutput out = orFailure([&] {
        return ops::wrap({.source = source,
                          .sourceLabel = meshLabel(source, "source"),
                          .target = to,
                          .targetLabel = meshLabel(to, "target"),
                          .pairs = pairs,
                          .pairsLabel = where,
                          .options = options,
                          .wording = ops::pythonWording()});
    });
    // The fit is finished in the operation's own output before the caller's mesh is replaced, so a
    // refused wrap does not leave a half-fitted mesh.
    fitted = std::move(out.fitted);
}

LandmarkPairs readLandmarkPairsFile(const std::string& path) {
    // The ops:: qualifier matters: without it the call would find this function itself and
    // recurse.
    return orFailure([&] { return ops::readLandmarkPairsFile(path); });
}

ImportedScene importSceneFileOrFail(const std::string& path, const std::string& meshName,
                                    Warnings& warnings) {
    ops::ImportOutput imported = orFailure([&] {
        // Runs before the import, so a path it refuses is never opened by importScene.
        ops::checkScenePath(path);
        // The model is named after the scene, as the batch tool names it after its OBJ.
        const std::string scene(fileNamePart(path));
        // Cuts at the last dot only: the file name face.v2.glb gives face.v2.obj. A name without a
        // dot is kept whole, since rfind then returns npos and substr takes everything.
        return ops::importScene({.path = path,
                                 .meshName = meshName,
                                 .objName = scene.substr(0, scene.rfind('.')) + ".obj"});
    });
    append(warnings, imported.warnings);
    return std::move(imported.scene);
}

// The operation writes the file at `path` itself; what comes back is only its summary. Weights,
// byPosition and distanceFactor have the same form as in applyRecords.
GltfExportSummary exportGltfFile(const CModel& base, const MorphTargetList& records,
                                 const std::string& path, const std::vector<float>& weights,
                                 bool byPosition, float distanceFactor, bool dense,
                                 Warnings& warnings) {
    ops::ExportGltfOutput exported = orFailure([&] {
        return ops::exportGltfFile({.base = base,
                                    .baseLabel = meshLabel(base, "base"),
                                    .records = records,
                                    .path = path,
                                    .weights = weights,
                                    .byPosition = byPosition,
                                    .distanceFactor = distanceFactor,
                                    .dense = dense,
                                    .wording = ops::pythonWording()});
    });
    append(warnings, exported.warnings);
    return exported.summary;
}

} // namespace kalvex::python
