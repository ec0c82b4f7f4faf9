#include "python/operations.h"

#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"
#include "formats/omt_format.h"
#include "formats/text_encoding.h"
#include "morph/application.h"
#include "morph/creation.h"

#include <algorithm>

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

std::string recordLabel(const MorphTarget& record, size_t k) {
    return "morph target " + std::to_string(k + 1) + " \"" + displayUtf8(record.name) + "\"";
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
    for (Vector3& v : into.positions)
        v.mark = false;
}

void checkByIndex(const MorphDocument& doc, const std::string& baseLabel) {
    for (size_t k = 0; k < doc.MTList.size(); ++k) {
        const MorphTarget& record = doc.MTList[k];
        if (record.indices.empty())
            throw Failure(recordLabel(record, k) + " has no displacements; leave it out");
        if (!record.byPosition &&
            static_cast<size_t>(std::max(record.basept, 0)) != doc.model1.positions.size())
            throw Failure(recordLabel(record, k) + " was made on a mesh of " +
                          std::to_string(record.basept) + " vertices but " + baseLabel + " has " +
                          std::to_string(doc.model1.positions.size()) +
                          "; apply it with by_position=True to match its vertices by position");
    }
}

void checkByPosition(const MorphDocument& doc, const std::string& baseLabel) {
    for (size_t k = 0; k < doc.MTList.size(); ++k) {
        const auto& map = doc.MTList[k].positionMap;
        if (std::none_of(map.begin(), map.end(), [](int32_t j) { return j >= 0; }))
            throw Failure(recordLabel(doc.MTList[k], k) + " matches no vertex of " + baseLabel +
                          " by position within the tolerance " +
                          std::to_string(matchTolerance(doc.model1, doc.distanceFactor)) +
                          "; try a larger distance, or apply by index on the mesh it was made on");
    }
}

} // namespace

void readObjFile(CModel& model, const std::string& path, Warnings& warnings) {
    if (!hasExtension(path, ".obj"))
        throw Failure(displayUtf8(path) + ": not an OBJ file (.obj)");
    passOn(readObj(model, path), warnings);
}

void writeObjFile(const CModel& model, const std::string& path, Warnings& warnings) {
    requireExtension(path, ".obj", "an .obj file");
    passOn(writeObj(model, path), warnings);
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
    if (weights.size() == records)
        return weights;
    return std::vector<float>(records, weights.empty() ? fallback : weights[0]);
}

MorphTarget createRecord(const CModel& source, const CModel& target, float distanceFactor) {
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
    NullViewRefresh view;
    createMorphTarget(doc, view);
    MorphTarget& record = doc.MTList[static_cast<size_t>(doc.selectedMT)];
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
    const std::vector<float> perRecord = weightPerRecord(weights, records.size(), 1.0f);
    MorphDocument doc;
    doc.distanceFactor = distanceFactor;
    doc.selectedOnly = false;
    doc.shadingMode = 0; // the positions are the result; the normals of model 2 are not needed
    for (size_t k = 0; k < records.size(); ++k) {
        records[k].weight = perRecord[k];
        records[k].byPosition = byPosition;
        records[k].positionMap.clear();
    }
    doc.MTList = std::move(records);
    copyPositions(doc.model1, base);
    const std::string baseLabel = meshLabel(base, "base");
    checkByIndex(doc, baseLabel);
    doc.rebuildApplied = true;
    doc.selectedMT = 0;
    NullViewRefresh view;
    const bool moved = applyMorphTargets(doc, view, doc.MTList[0].weight);
    if (byPosition)
        checkByPosition(doc, baseLabel);
    if (!moved)
        throw Failure("no vertex of " + baseLabel + " was moved");
    return std::move(doc.model2.positions);
}

GltfExportSummary exportGltfFile(const CModel& base, const MorphTargetList& records,
                                 const std::string& path, const std::vector<float>& weights,
                                 bool byPosition, float distanceFactor, Warnings& warnings) {
    if (!hasGltfExtension(path))
        throw Failure(displayUtf8(path) + ": the output must be a .gltf or .glb file");
    if (records.empty())
        throw Failure("no morph target to export");
    GltfExportOptions options;
    options.byPosition = byPosition;
    options.distanceFactor = distanceFactor;
    options.weights = weightPerRecord(weights, records.size(), 0.0f);
    GltfExportSummary summary;
    passOn(exportGltf(base, records, path, options, summary), warnings);
    return summary;
}

} // namespace kalvex::python
