/*
 * Tests the input of the operations and throws a Refusal with a finished sentence at the first
 * thing that does not fit. The wider checks are built from the narrow ones: checkRecordsOnSource
 * runs those for geometry, finite numbers and fit in turn, and weightPerRecord starts with
 * checkWeightCount. Bad factors, angles and weight values are refused as RefusalKind::Usage, the
 * rest with the default kind. The Wording tables supply the option names that some sentences
 * quote, so one check can serve several front ends.
 */
#include "operations/checks.h"

#include "exchange/scene_import.h"
#include "formats/input_checks.h"
#include "formats/omt_format.h"
#include "morph/refusals.h"

#include <charconv>
#include <cmath>

namespace kalvex::operations {

const Wording& batchToolWording() {
    // Built once on the first call and kept until the program ends, so callers may hold the
    // reference. The designated initializers must follow the order of Wording's members.
    static const Wording wording{.distance = "--distance",
                                 .falloff = "--falloff",
                                 .maxDistance = "--max-distance",
                                 .maxAngle = "--max-angle",
                                 .radius = "--radius",
                                 .byPosition = "--by-position",
                                 .weightValues = "--weight values",
                                 .nothingWritten = "; nothing written",
                                 .writtenAnyway = "; written all the same",
                                 .iterations = "--iterations",
                                 .stiffness = "--stiffness"};
    return wording;
}

const Wording& pythonWording() {
    // The two endings about writing are empty, so a sentence that appends them simply stops after
    // its reason.
    static const Wording wording{.distance = "distance",
                                 .falloff = "falloff",
                                 .maxDistance = "max_distance",
                                 .maxAngle = "max_angle",
                                 .radius = "radius",
                                 .byPosition = "by_position=True",
                                 .weightValues = "weights",
                                 .nothingWritten = "",
                                 .writtenAnyway = "",
                                 .iterations = "iterations",
                                 .stiffness = "stiffness"};
    return wording;
}

const Wording& windowWording() {
    static const Wording wording{.distance = "距離",
                                 .falloff = "falloff",
                                 .maxDistance = "max distance",
                                 .maxAngle = "max angle",
                                 .radius = "radius",
                                 .byPosition = "by position",
                                 .weightValues = "weights",
                                 .nothingWritten = "",
                                 .writtenAnyway = "",
                                 .iterations = "iterations",
                                 .stiffness = "stiffness"};
    return wording;
}

std::string numberText(float value) {
    char buffer[32];
    // to_chars writes no terminating zero, so the string is cut at the pointer it returns. The
    // shortest form of a float fits well within 32 characters.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string morphTargetCount(size_t count) {
    return std::to_string(count) + (count == 1 ? " morph target" : " morph targets");
}

void checkFactor(float value, const std::string& name) {
    // NaN is caught by isfinite; the comparison with 0 alone would let it through.
    if (!std::isfinite(value) || value < 0)
        throw Refusal(name + " must be a finite number of at least 0, not " + numberText(value),
                      RefusalKind::Usage);
}

void checkAngle(float degrees, const std::string& name) {
    // Written as a negated range because NaN fails both comparisons and is thus refused. 0 and 180
    // themselves pass.
    if (!(degrees >= 0.0f && degrees <= 180.0f))
        throw Refusal(name + " must be a number of degrees from 0 to 180, not " +
                          numberText(degrees),
                      RefusalKind::Usage);
}

void checkVertices(const CModel& model, const std::string& label) {
    // Usability is tested first, so a model that fails it gets that sentence and is not looked at
    // for finite values.
    if (FileResult usable = checkModelUsable(model, label); !usable)
        throw Refusal(usable.error);
    if (FileResult finite = checkModelFinite(model, label); !finite)
        throw Refusal(finite.error);
}

void checkRecordsFinite(const MorphTargetList& records, const std::string& label) {
    if (FileResult finite = checkMorphTargetsFinite(records, 0, label); !finite)
        throw Refusal(finite.error);
}

void checkRecordsFit(const MorphTargetList& list, const CModel& model, const std::string& label,
                     const std::string& remedy, bool allowEmpty) {
    // A by-position record that matched nothing passes here; checkMatchesByPosition refuses it
    // after application. The factor 0 handed to noMoveReason matters only to that cause's
    // sentence.
    for (size_t k = 0; k < list.size(); ++k) {
        const NoMoveCause cause = noMoveCause(list[k], model);
        if (cause == NoMoveCause::NoDisplacements && !allowEmpty)
            throw Refusal(noMoveReason(list[k], k, model, 0.0f, label) + "; leave it out");
        if (cause == NoMoveCause::OtherVertexCount)
            throw Refusal(noMoveReason(list[k], k, model, 0.0f, label) + "; " + remedy);
    }
}

void checkRecordsOnSource(const MorphTargetList& records, const CModel& source,
                          const std::string& label, bool byIndex, const std::string& remedy,
                          bool allowEmpty) {
    // The empty list is refused before the source's vertices are gone through.
    if (records.empty())
        throw Refusal("no morph target given");
    checkVertices(source, label);
    checkRecordsFinite(records, "the morph targets");
    // By position, the record's basept names the mesh it was made on, not the source.
    if (byIndex)
        checkRecordsFit(records, source, label, remedy, allowEmpty);
}

void checkMatchesByPosition(const MorphDocument& doc, const std::string& label,
                            const Wording& wording) {
    // Needs the position maps that application fills in. Before that the maps are empty,
    // noMoveCause gives None and nothing is refused.
    for (size_t k = 0; k < doc.MTList.size(); ++k)
        if (noMoveCause(doc, k) == NoMoveCause::NoPositionMatch)
            throw Refusal(noMoveReason(doc, k, label) + "; try a larger " + wording.distance +
                          ", or apply by index on the mesh it was made on");
}

void checkWeightCount(size_t weights, size_t records, const Wording& wording) {
    // For 3 records, 0, 1 or 3 weights pass and 2 are refused. Zero is allowed because
    // weightPerRecord then uses its fallback.
    if (weights > 1 && weights != records)
        throw Refusal(std::to_string(weights) + " " + wording.weightValues + " for " +
                      morphTargetCount(records) + "; give one for all or one per record");
}

std::vector<float> weightPerRecord(const std::vector<float>& weights, size_t records,
                                   float fallback, const Wording& wording) {
    checkWeightCount(weights.size(), records, wording);
    // weightRefusal gives an empty string for an acceptable weight; the first other answer ends
    // the loop.
    for (float weight : weights)
        if (const std::string refusal = weightRefusal(weight, std::to_string(weight));
            !refusal.empty())
            throw Refusal(wording.weightValues + " " + refusal, RefusalKind::Usage);
    if (weights.size() == records)
        return weights;
    // One weight is spread over the list: {0.5} for 3 records gives {0.5, 0.5, 0.5}. Without
    // weights, the fallback fills the same places.
    return std::vector<float>(records, weights.empty() ? fallback : weights[0]);
}

void checkObjPath(const std::string& path) {
    // Judges by the extension alone; whether the content can be read shows only in the reader.
    if (!hasExtension(path, ".obj"))
        throw Refusal(path + ": not an OBJ file (.obj)");
}

void checkMorphTargetPath(const std::string& path) {
    if (!hasExtension(path, ".omt") && !hasExtension(path, ".lmt"))
        throw Refusal(path + ": not a morph-target file (.omt or .lmt)");
}

void checkScenePath(const std::string& path) {
    // The sentence lists the extensions itself, so it has to change along with hasSceneExtension.
    if (!hasSceneExtension(path))
        throw Refusal(path + ": not a glTF or FBX file (.gltf, .glb, .fbx)");
}

} // namespace kalvex::operations
