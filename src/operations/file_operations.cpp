#include "operations/file_operations.h"

#include "formats/input_checks.h"
#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "formats/omt_format.h"
#include "formats/text_scan.h"
#include "morph/reports.h"
#include "operations/checks.h"

#include <algorithm>

namespace kalvex::operations {
namespace {

// The warnings of a reader or writer go on; its failure is a refusal that carries them.
void passOn(FileResult result, Warnings& warnings) {
    warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
    if (!result)
        throw Refusal(result.error, RefusalKind::Failed, std::move(warnings));
}

} // namespace

ReadModelOutput readModel(const std::string& path) {
    checkObjPath(path);
    ReadModelOutput out;
    passOn(readObj(out.model, path), out.warnings);
    return out;
}

ReadRecordsOutput readRecords(const std::string& path, bool requireContent) {
    checkMorphTargetPath(path);
    ReadRecordsOutput out;
    passOn(readMorphTargetFile(out.records, path), out.warnings);
    if (requireContent)
        passOn(checkMorphTargetsUsable(out.records, 0, path), out.warnings);
    return out;
}

ListOutput list(const std::string& path) {
    ReadRecordsOutput read = readRecords(path, false);
    std::string report = listReport(read.records);
    return {std::move(read.records), std::move(read.warnings), std::move(report)};
}

PackOutput pack(const PackInput& input) {
    if (!hasExtension(input.output, ".lmt"))
        throw Refusal(input.output + ": the output must be an .lmt file");
    MorphTargetList records;
    PackOutput out;
    for (const std::string& path : input.inputs) {
        if (!hasExtension(path, ".omt"))
            throw Refusal(path + ": not a single morph-target file (.omt)");
        const size_t before = records.size();
        passOn(readMorphTargetFile(records, path), out.warnings);
        passOn(checkMorphTargetsUsable(records, before, path), out.warnings);
    }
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
    options.weights = weightPerRecord(input.weights, input.records.size(), 0.0f, input.wording);
    checkVertices(input.base, input.baseLabel);
    ExportGltfOutput out;
    passOn(exportGltf(input.base, input.records, input.path, options, out.summary), out.warnings);
    return out;
}

ImportOutput importScene(const ImportInput& input) {
    checkScenePath(input.path);
    SceneImportOptions options;
    options.meshName = input.meshName;
    options.sourceName = input.objName;
    options.targetName = std::string(fileNamePart(input.path));
    options.modelName = input.objName;
    ImportOutput out;
    passOn(importSceneFile(input.path, options, out.scene), out.warnings);
    const CModel& model = out.scene.model;
    if (std::any_of(model.materials.begin(), model.materials.end(),
                    [](const Material& material) { return material.name != kNoName; }))
        out.scene.model.mtlLib = input.objName.substr(0, input.objName.rfind('.')) + ".mtl";
    out.report = importReport(out.scene);
    return out;
}

} // namespace kalvex::operations
