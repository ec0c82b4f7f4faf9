/*
 * Reads and writes models, morph targets and scenes for the operations. Extensions are checked
 * before the reader or writer concerned is called, and its FileResult goes to passOn, which
 * gathers warnings and turns a failure into a Refusal. An operation therefore stops at its first
 * failing step, and the code after a passOn call can rely on success. writeRecords is the
 * exception on paths: it checks none, so its caller should run checkRecordOutputPath first.
 */
#include "operations/file_operations.h"

#include "formats/atomic_file.h"
#include "formats/input_checks.h"
#include "formats/lmt_format.h"
#include "formats/mtl_writer.h"
#include "formats/name_text.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"
#include "formats/omt_format.h"
#include "formats/text_scan.h"
#include "morph/reports.h"
#include "operations/checks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace kalvex::operations {
namespace {

// The warnings of a reader or writer go on; its failure is a refusal that carries them.
void passOn(FileResult result, Warnings& warnings) {
    // Added before the result is tested, so that a refusal carries the warnings of earlier steps
    // as well as those of the failing one.
    warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
    if (!result)
        throw Refusal(result.error, RefusalKind::Failed, std::move(warnings));
}

// The folder a file is to be written in.
void checkFolderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // A bare name such as "out.obj" has no parent path and means the current folder, so it passes.
    // With the error code, is_directory returns false on a failed lookup instead of throwing its
    // own exception.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        throw Refusal(path + ": the folder " + folder.string() + " does not exist");
}

// A NaN or infinity would be written as text that no reader takes back.
void checkFinitePositions(const CModel& model, const std::string& path) {
    for (size_t v = 0; v < model.positions.size(); ++v) {
        const Vector3& p = model.positions[v];
        // The number in the sentence counts from 0, unlike the indices of an OBJ file, which count
        // from 1.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            throw Refusal(path + ": vertex " + std::to_string(v) + " is at (" + numberText(p.x) +
                          ", " + numberText(p.y) + ", " + numberText(p.z) +
                          "), not a finite position; nothing written");
    }
}

} // namespace

ReadModelOutput readModel(const std::string& path) {
    checkObjPath(path);
    ReadModelOutput out;
    // A failed read throws here, so a partly filled model is dropped with `out` and never reaches
    // the caller.
    passOn(readObj(out.model, path), out.warnings);
    return out;
}

ReadRecordsOutput readRecords(const std::string& path, bool requireContent) {
    checkMorphTargetPath(path);
    ReadRecordsOutput out;
    passOn(readMorphTargetFile(out.records, path), out.warnings);
    // Without requireContent, records that would fail these two checks are returned as read, which
    // lets `list` report on them.
    if (requireContent) {
        passOn(checkMorphTargetsUsable(out.records, 0, path), out.warnings);
        passOn(checkMorphTargetsFinite(out.records, 0, path), out.warnings);
    }
    return out;
}

void checkOutputPath(const std::string& path, OutputKind kind) {
    const bool omt = hasExtension(path, ".omt"), lmt = hasExtension(path, ".lmt");
    // There is no default case: a new OutputKind needs its own, or its paths pass unchecked.
    switch (kind) {
    case OutputKind::Obj:
        if (!hasExtension(path, ".obj"))
            throw Refusal(path + ": the output must be an .obj file");
        return;
    case OutputKind::Omt:
        if (!omt)
            throw Refusal(path + ": the output must be an .omt file");
        return;
    case OutputKind::Lmt:
        if (!lmt)
            throw Refusal(path + ": the output must be an .lmt file");
        return;
    case OutputKind::OmtOrLmt:
        if (!omt && !lmt)
            throw Refusal(path + ": the output must be an .omt or .lmt file");
        return;
    }
}

void checkRecordOutputPath(const std::string& path, size_t records, bool allowOmt) {
    // Comes before the general check so that several records get the advice to write an .lmt file.
    // A single record goes on to the next line, which still refuses .omt when allowOmt is false.
    if (hasExtension(path, ".omt") && records > 1)
        throw Refusal(path + ": an .omt file holds one morph target, but " +
                          morphTargetCount(records) + " are made; write an .lmt file",
                      RefusalKind::Usage);
    checkOutputPath(path, allowOmt ? OutputKind::OmtOrLmt : OutputKind::Lmt);
}

Warnings writeModel(const CModel& model, const std::string& path) {
    checkOutputPath(path, OutputKind::Obj);
    // Has to run before writeObj, since its refusal says that nothing was written.
    checkFinitePositions(model, path);
    Warnings warnings;
    passOn(writeObj(model, path), warnings);
    // The OBJ file is already written at this point, so a failing material library is reported as
    // a warning and not as a refusal.
    if (FileResult library = writeMtlBeside(model, path); !library)
        warnings.push_back(library.error);
    return warnings;
}

void writeRecords(const MorphTargetList& records, const std::string& path, LmtWeights weights) {
    // Warnings of a successful write end with this call; on failure the refusal carries them.
    Warnings none;
    // An .omt file takes the first record only, so the list must not be empty and further records
    // would be left out.
    if (hasExtension(path, ".omt"))
        passOn(writeOmt(records.front(), path), none);
    else
        passOn(writeLmt(records, path, weights), none);
}

ListOutput list(const std::string& path) {
    ReadRecordsOutput read = readRecords(path, false);
    // The report shows control characters of names escaped: a name cannot forge a line of it.
    MorphTargetList shown = read.records;
    // Only the copy is escaped; the records returned to the caller keep their names as read.
    for (MorphTarget& record : shown) {
        record.name = escapedName(record.name);
        record.source = escapedName(record.source);
        record.target = escapedName(record.target);
    }
    std::string report = listReport(shown);
    return {std::move(read.records), std::move(read.warnings), std::move(report)};
}

PackOutput pack(const PackInput& input) {
    checkOutputPath(input.output, OutputKind::Lmt);
    MorphTargetList records;
    PackOutput out;
    for (const std::string& path : input.inputs) {
        if (!hasExtension(path, ".omt"))
            throw Refusal(path + ": not a single morph-target file (.omt)");
        // The reader adds to the same list, so this marks where the current file's records begin
        // and the check below leaves earlier files alone. After two files of one record each it is
        // 2.
        const size_t before = records.size();
        passOn(readMorphTargetFile(records, path), out.warnings);
        passOn(checkMorphTargetsUsable(records, before, path), out.warnings);
    }
    // Reached only when all inputs have been read and checked, so a bad input stops the operation
    // before the output is touched.
    passOn(writeLmt(records, input.output), out.warnings);
    out.records = records.size();
    return out;
}

void checkExportGltfPath(const std::string& path) {
    if (!hasGltfExtension(path))
        throw Refusal(path + ": the output must be a .gltf or .glb file");
}

ExportGltfOutput exportGltfFile(const ExportGltfInput& input) {
    checkExportGltfPath(input.path);
    if (input.records.empty())
        throw Refusal("no morph target to export");
    checkFactor(input.distanceFactor, input.wording.distance);
    GltfExportOptions options;
    options.byPosition = input.byPosition;
    options.distanceFactor = input.distanceFactor;
    options.dense = input.dense;
    options.weights = weightPerRecord(input.weights, input.records.size(), 0.0f, input.wording);
    // With no weights given, the records' own weights replace the 0 filled in above: records at
    // 0.2 and 0.7 give {0.2, 0.7}.
    if (input.weights.empty())
        for (size_t k = 0; k < input.records.size(); ++k)
            options.weights[k] = input.records[k].weight;
    checkVertices(input.base, input.baseLabel);
    checkRecordsFinite(input.records, "the morph targets");
    ExportGltfOutput out;
    // Moving lets the exporter take over the model's data, so the caller must not rely on that
    // model afterwards. The checks above read input.base, so both must describe the same mesh, and
    // the move has to come after them.
    if (input.spentBase)
        passOn(exportGltf(std::move(*input.spentBase), input.records, input.path, options,
                          out.summary),
               out.warnings);
    else
        passOn(exportGltf(input.base, input.records, input.path, options, out.summary),
               out.warnings);
    return out;
}

ImportOutput importScene(const ImportInput& input) {
    checkScenePath(input.path);
    SceneImportOptions options;
    options.meshName = input.meshName;
    options.sourceName = input.objName;
    // Only the file name is kept, so the records do not carry the folder of the scene.
    options.targetName = std::string(fileNamePart(input.path));
    options.modelName = input.objName;
    ImportOutput out;
    passOn(importSceneFile(input.path, options, out.scene), out.warnings);
    const CModel& model = out.scene.model;
    // A library is named only if some material has a real name. "head.obj" gives "head.mtl"; a
    // name without a dot is kept whole, as rfind then returns npos. This precedes the report,
    // which is made from the finished scene.
    if (input.namesLibrary &&
        std::any_of(model.materials.begin(), model.materials.end(),
                    [](const Material& material) { return material.name != kNoName; }))
        out.scene.model.mtlLib = input.objName.substr(0, input.objName.rfind('.')) + ".mtl";
    out.report = importReport(out.scene);
    return out;
}

void checkImportOutputPaths(const std::string& objPath, const std::string& lmtPath) {
    if (!hasExtension(objPath, ".obj"))
        throw Refusal(objPath + ": the model must be written as an .obj file");
    if (!hasExtension(lmtPath, ".lmt"))
        throw Refusal(lmtPath + ": the morph targets must be written as an .lmt file");
}

Warnings writeImport(const ImportedScene& scene, const std::string& objPath,
                     const std::string& lmtPath) {
    checkImportOutputPaths(objPath, lmtPath);
    // Both folders are checked before any text is built, so a missing one is refused early.
    checkFolderOf(objPath);
    checkFolderOf(lmtPath);
    // The three are written side by side and put in place together: none is left alone.
    std::vector<FileToWrite> files;
    if (!scene.model.mtlLib.empty()) {
        // Cutting the file name off the end keeps the separator: "out/head.obj" leaves "out/", and
        // a bare name leaves an empty folder.
        const std::string folder = objPath.substr(0, objPath.size() - fileNamePart(objPath).size());
        files.push_back({folder + writtenLibraryName(scene.model.mtlLib), {mtlText(scene.model)}});
    }
    files.push_back(lmtFileToWrite(scene.records, lmtPath, LmtWeights::Written));
    files.push_back(objFileToWrite(scene.model, objPath));
    FileResult written = writeFilesAtomically(files);
    // Added to the result itself, and only after a successful write, so that passOn hands these on
    // with the writer's own warnings.
    if (written && hasControlNames(scene.model))
        warnOfReplacedNames(written, objPath);
    if (written && std::any_of(scene.records.begin(), scene.records.end(),
                               [](const MorphTarget& r) { return hasControlNames(r); }))
        warnOfReplacedNames(written, lmtPath);
    Warnings warnings;
    passOn(std::move(written), warnings);
    return warnings;
}

} // namespace kalvex::operations
