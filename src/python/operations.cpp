#include "python/operations.h"

#include "formats/input_checks.h"
#include "formats/lmt_format.h"
#include "formats/mtl_writer.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"
#include "formats/omt_format.h"
#include "formats/text_encoding.h"
#include "formats/text_scan.h"
#include "morph/application.h"
#include "morph/combine.h"
#include "morph/creation.h"
#include "morph/refusals.h"
#include "morph/reports.h"
#include "morph/split.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kalvex::python {
namespace {

void passOn(const FileResult& result, Warnings& warnings) {
    warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
    if (!result)
        throw Failure(displayUtf8(result.error));
}

// Meshes made in Python may have no name; messages then say which argument is meant.
std::string meshLabel(const CModel& model, const char* argument) {
    return model.name.empty() ? std::string("the ") + argument + " mesh" : displayUtf8(model.name);
}

std::string morphTargetCount(size_t count) {
    return std::to_string(count) + (count == 1 ? " morph target" : " morph targets");
}

void requireExtension(const std::string& path, const char* extension, const char* what) {
    if (!hasExtension(path, extension))
        throw Failure(displayUtf8(path) + ": the output must be " + what);
}

// The positions and name only: creation and application read nothing else of model 1, and
// model 2 is rebuilt from it, so the results are those of the whole model.
void copyPositions(CModel& into, const CModel& from) {
    into.name = from.name;
    into.positions = from.positions;
}

// A mesh without vertices is refused as the batch tool refuses such a file.
void requireVertices(const CModel& model, const char* argument) {
    if (FileResult usable = checkModelUsable(model, meshLabel(model, argument)); !usable)
        throw Failure(usable.error);
}

// Records that cannot take part whatever the weight, refused before any work with the core's
// reasons (morph/refusals.h) and what to do here.
void checkRecordsFit(const MorphTargetList& list, const CModel& model, const std::string& label,
                     const std::string& remedy) {
    for (size_t k = 0; k < list.size(); ++k) {
        const NoMoveCause cause = noMoveCause(list[k], model);
        if (cause == NoMoveCause::NoDisplacements)
            throw Failure(displayUtf8(noMoveReason(list[k], k, model, 0.0f, label)) +
                          "; leave it out");
        if (cause == NoMoveCause::OtherVertexCount)
            throw Failure(displayUtf8(noMoveReason(list[k], k, model, 0.0f, label)) + "; " +
                          remedy);
    }
}

// What mirror and split need of their input.
void checkEditInput(const CModel& source, const MorphTargetList& records, const char* remedy) {
    if (records.empty())
        throw Failure("no morph target given");
    requireVertices(source, "source");
    checkRecordsFit(records, source, meshLabel(source, "source"), remedy);
}

// The document of apply and combine: the records with their weights, on the base's positions.
MorphDocument documentFor(const CModel& base, MorphTargetList records,
                          const std::vector<float>& weights, bool byPosition,
                          float distanceFactor) {
    const std::vector<float> perRecord = weightPerRecord(weights, records.size(), 1.0f);
    MorphDocument doc;
    doc.distanceFactor = distanceFactor;
    for (size_t k = 0; k < records.size(); ++k) {
        records[k].weight = perRecord[k];
        records[k].byPosition = byPosition;
        records[k].positionMap.clear();
    }
    doc.MTList = std::move(records);
    copyPositions(doc.model1, base);
    return doc;
}

void checkByPosition(const MorphDocument& doc, const std::string& baseLabel) {
    for (size_t k = 0; k < doc.MTList.size(); ++k)
        if (noMoveCause(doc, k) == NoMoveCause::NoPositionMatch)
            throw Failure(displayUtf8(noMoveReason(doc, k, baseLabel)) +
                          "; try a larger distance, or apply by index on the mesh it was made on");
}

// The shortest text that reads back as `value` ("-1", "0.0001", "nan").
std::string numberText(float value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

} // namespace

float checkedFactor(float value, const char* what) {
    if (!std::isfinite(value) || value < 0)
        throw ArgumentFailure(std::string(what) + " must be a finite number of at least 0, not " +
                              numberText(value));
    return value;
}

void readObjFile(CModel& model, const std::string& path, Warnings& warnings) {
    if (!hasExtension(path, ".obj"))
        throw Failure(displayUtf8(path) + ": not an OBJ file (.obj)");
    passOn(readObj(model, path), warnings);
}

void writeObjFile(const CModel& model, const std::string& path, Warnings& warnings) {
    requireExtension(path, ".obj", "an .obj file");
    for (size_t v = 0; v < model.positions.size(); ++v) {
        const Vector3& p = model.positions[v];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            throw Failure(displayUtf8(path) + ": vertex " + std::to_string(v) + " of " +
                          meshLabel(model, "given") + " is at (" + numberText(p.x) + ", " +
                          numberText(p.y) + ", " + numberText(p.z) +
                          "), not a finite position; nothing written");
    }
    passOn(writeObj(model, path), warnings);
    // As kalvex-cli apply: the library the OBJ names goes beside it unless one is there.
    if (FileResult library = writeMtlBeside(model, path); !library)
        warnings.push_back(displayUtf8(library.error));
}

MorphTargetList readMorphTargetFileOrFail(const std::string& path, Warnings& warnings) {
    if (!hasExtension(path, ".omt") && !hasExtension(path, ".lmt"))
        throw Failure(displayUtf8(path) + ": not a morph-target file (.omt or .lmt)");
    MorphTargetList list;
    passOn(readMorphTargetFile(list, path), warnings);
    return list;
}

void writeOmtFile(const MorphTarget& record, const std::string& path) {
    requireExtension(path, ".omt", "an .omt file");
    Warnings none;
    passOn(writeOmt(record, path), none);
}

void writeLmtFile(const MorphTargetList& records, const std::string& path) {
    requireExtension(path, ".lmt", "an .lmt file");
    Warnings none;
    passOn(writeLmt(records, path), none);
}

std::vector<float> weightPerRecord(const std::vector<float>& weights, size_t records,
                                   float fallback) {
    if (weights.size() > 1 && weights.size() != records)
        throw Failure(std::to_string(weights.size()) + " weights for " + morphTargetCount(records) +
                      "; give one for all or one per record");
    for (size_t k = 0; k < weights.size(); ++k)
        if (!std::isfinite(weights[k]))
            throw ArgumentFailure((weights.size() == 1 ? std::string("weight ")
                                                       : "weights[" + std::to_string(k) + "] = ") +
                                  numberText(weights[k]) + " is not a finite number");
    if (weights.size() == records)
        return weights;
    return std::vector<float>(records, weights.empty() ? fallback : weights[0]);
}

MorphTarget createRecord(const CModel& source, const CModel& target, float distanceFactor) {
    checkedFactor(distanceFactor, "distance");
    requireVertices(source, "source");
    requireVertices(target, "target");
    const size_t n1 = source.positions.size(), n2 = target.positions.size();
    const std::string sourceLabel = meshLabel(source, "source");
    const std::string targetLabel = meshLabel(target, "target");
    if (n1 == 0 || n2 == 0 || n1 != n2)
        throw Failure(sourceLabel + " has " + std::to_string(n1) + " vertices and " + targetLabel +
                      " has " + std::to_string(n2) +
                      "; a morph target needs two meshes with the same, non-zero number of "
                      "vertices");
    MorphDocument doc;
    doc.distanceFactor = distanceFactor;
    copyPositions(doc.model1, source);
    copyPositions(doc.model2, target);
    // Only the positions take part, and no application as the panel's follows, as kalvex-cli
    // create.
    doc.MTList.push_back(morphTargetBetween(doc.model1, doc.model2, doc.distanceFactor));
    updateAllMaxDelta(doc.MTList);
    MorphTarget& record = doc.MTList[0];
    if (record.deltas.empty())
        throw Failure("no vertex of " + targetLabel + " moved more than the tolerance " +
                      std::to_string(matchTolerance(doc.model1, doc.distanceFactor)) + " from " +
                      sourceLabel + " (a smaller distance keeps smaller moves)");
    record.weight = 0.0f;
    return std::move(record);
}

std::vector<Vector3> applyRecords(const CModel& base, MorphTargetList records,
                                  const std::vector<float>& weights, bool byPosition,
                                  float distanceFactor) {
    if (records.empty())
        throw Failure("no morph target to apply");
    checkedFactor(distanceFactor, "distance");
    MorphDocument doc = documentFor(base, std::move(records), weights, byPosition, distanceFactor);
    requireVertices(base, "base");
    const std::string baseLabel = meshLabel(base, "base");
    checkRecordsFit(doc.MTList, doc.model1, baseLabel,
                    "apply it with by_position=True to match its vertices by position");
    // The result is model 1 itself moved: no second model and no links, as kalvex-cli apply.
    const bool moved = applyAllToModel1(doc) > 0;
    if (byPosition)
        checkByPosition(doc, baseLabel);
    if (!moved)
        throw Failure("no vertex of " + baseLabel + " was moved");
    return std::move(doc.model1.positions);
}

MorphTargetList mirrorRecords(const CModel& source, const MorphTargetList& records, Axis axis,
                              float distanceFactor, MirrorCounts& counts) {
    checkedFactor(distanceFactor, "distance");
    checkEditInput(source, records, "a record is mirrored on the mesh it was made on");
    MorphTargetList mirrored;
    size_t withoutPartner = 0;
    bool kept = false;
    for (const MorphTarget& record : records) {
        MirrorResult result = mirrorMorphTarget(source, record, axis, distanceFactor);
        withoutPartner = result.withoutPartner; // the same for every record of one mesh
        kept = kept || !result.record.indices.empty();
        mirrored.push_back(std::move(result.record));
    }
    if (!kept)
        throw Failure("no mirrored record keeps a vertex (" + std::to_string(withoutPartner) +
                      " of " + std::to_string(source.positions.size()) + " vertices of " +
                      meshLabel(source, "source") +
                      " have no mirror partner within the tolerance) (a larger distance finds "
                      "partners further away)");
    counts.vertices = source.positions.size();
    counts.withoutPartner = withoutPartner;
    counts.partners = counts.vertices - withoutPartner;
    updateAllMaxDelta(mirrored);
    return mirrored;
}

MorphTargetList splitRecords(const CModel& source, const MorphTargetList& records, Axis axis,
                             float falloff, Warnings& warnings) {
    checkedFactor(falloff, "falloff");
    checkEditInput(source, records, "a record is split on the mesh it was made on");
    MorphTargetList parts;
    for (const MorphTarget& record : records) {
        SplitResult result = splitMorphTarget(source, record, axis, falloff);
        parts.push_back(std::move(result.left));
        parts.push_back(std::move(result.right));
    }
    if (std::all_of(parts.begin(), parts.end(),
                    [](const MorphTarget& part) { return part.indices.empty(); }))
        throw Failure("no part keeps a vertex");
    for (const MorphTarget& part : parts)
        if (part.indices.empty())
            warnings.push_back(keepsNoVertexWarning(part));
    updateAllMaxDelta(parts);
    return parts;
}

MorphTarget combineRecords(const CModel& base, MorphTargetList records,
                           const std::vector<float>& weights, bool byPosition, float distanceFactor,
                           const std::string& name) {
    if (records.empty())
        throw Failure("no morph target to combine");
    checkedFactor(distanceFactor, "distance");
    MorphDocument doc = documentFor(base, std::move(records), weights, byPosition, distanceFactor);
    const std::string baseLabel = meshLabel(base, "base");
    requireVertices(base, "base");
    checkRecordsFit(doc.MTList, doc.model1, baseLabel,
                    "combine it with by_position=True to match its vertices by position");
    MorphTarget mix = combineOnModel1(doc, name);
    if (byPosition)
        checkByPosition(doc, baseLabel);
    if (mix.indices.empty())
        throw Failure("the mix moves no vertex of " + baseLabel + " more than the tolerance " +
                      std::to_string(matchTolerance(doc.model1, doc.distanceFactor)));
    updateMaxDelta(mix);
    return mix;
}

MorphTargetList transferRecords(const CModel& source, const MorphTargetList& records,
                                const CModel& to, const TransferOptions& options,
                                Warnings& warnings, TransferCounts& counts) {
    checkedFactor(options.distanceFactor, "distance");
    if (options.maxDistance)
        checkedFactor(*options.maxDistance, "max_distance");
    if (!(options.maxAngleDegrees >= 0.0f && options.maxAngleDegrees <= 180.0f))
        throw ArgumentFailure("max_angle must be a number of degrees from 0 to 180, not " +
                              numberText(options.maxAngleDegrees));
    if (records.empty())
        throw Failure("no morph target given");
    requireVertices(source, "source");
    if (!options.byPosition)
        checkRecordsFit(records, source, meshLabel(source, "source"),
                        "transfer it with by_position=True to match its vertices by position");
    requireVertices(to, "target");
    TransferResult result = transferMorphTargets(source, records, to, options);
    if (!result)
        throw Failure(displayUtf8(result.error));
    warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
    counts.targetVertices = result.targetVertices;
    counts.outOfReach = result.outOfReach;
    counts.filled = result.filled;
    return std::move(result.records);
}

ImportedScene importSceneFileOrFail(const std::string& path, const std::string& meshName,
                                    Warnings& warnings) {
    if (!hasSceneExtension(path))
        throw Failure(displayUtf8(path) + ": not a glTF or FBX file (.gltf, .glb, .fbx)");
    const std::string scene(fileNamePart(path));
    SceneImportOptions options;
    options.meshName = meshName;
    options.sourceName = scene.substr(0, scene.rfind('.')) + ".obj";
    options.targetName = scene;
    options.modelName = options.sourceName;
    ImportedScene imported;
    passOn(importSceneFile(path, options, imported), warnings);
    if (std::any_of(imported.model.materials.begin(), imported.model.materials.end(),
                    [](const Material& material) { return material.name != kNoName; }))
        imported.model.mtlLib = scene.substr(0, scene.rfind('.')) + ".mtl";
    return imported;
}

GltfExportSummary exportGltfFile(const CModel& base, const MorphTargetList& records,
                                 const std::string& path, const std::vector<float>& weights,
                                 bool byPosition, float distanceFactor, Warnings& warnings) {
    if (!hasGltfExtension(path))
        throw Failure(displayUtf8(path) + ": the output must be a .gltf or .glb file");
    if (records.empty())
        throw Failure("no morph target to export");
    requireVertices(base, "base");
    checkedFactor(distanceFactor, "distance");
    GltfExportOptions options;
    options.byPosition = byPosition;
    options.distanceFactor = distanceFactor;
    options.weights = weightPerRecord(weights, records.size(), 0.0f);
    GltfExportSummary summary;
    passOn(exportGltf(base, records, path, options, summary), warnings);
    return summary;
}

} // namespace kalvex::python
