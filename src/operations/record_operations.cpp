/*
 * Each operation here checks its input, runs the morph core, checks what came out and moves the
 * records into its output; a check that fails throws a Refusal, so no half-made output is
 * returned. Apply and combine share one preparation, which sets the weights, drops the records
 * that take no part and builds a document around a copy of the base. Mirror and split work on the
 * source mesh directly and collect one or two new records per input record. Reports are built
 * while the records are still in place, before they are moved out.
 */
#include "operations/record_operations.h"

#include "morph/application.h"
#include "morph/combine.h"
#include "morph/creation.h"
#include "morph/refusals.h"
#include "morph/reports.h"
#include "morph/split.h"
#include "operations/checks.h"

#include <algorithm>

namespace kalvex::operations {
namespace {

// The positions and name only: creation and application read nothing else of model 1, and
// model 2 is rebuilt from it, so the results are those of the whole model.
void copyPositions(CModel& into, const CModel& from) {
    into.name = from.name;
    into.positions = from.positions;
}

// The document of apply and combine, checked: the records with their weights on the base. The
// records that take no part (no displacements) are warned of in `warnings`.
MorphDocument mixDocument(MixInput& input, const std::string& verb, Warnings& warnings) {
    if (input.records.empty())
        throw Refusal("no morph target to " + verb);
    checkFactor(input.distanceFactor, input.wording.distance);
    // With no weights given each record gets 1; a single weight goes to all, so {0.5} with three
    // records becomes {0.5, 0.5, 0.5}.
    const std::vector<float> perRecord =
        weightPerRecord(input.weights, input.records.size(), 1.0f, input.wording);
    // The weight and matching mode a record arrived with are overwritten by the caller's. Its
    // position map is cleared so that no match held from before is used on this base.
    for (size_t k = 0; k < input.records.size(); ++k) {
        input.records[k].weight = perRecord[k];
        input.records[k].byPosition = input.byPosition;
        input.records[k].positionMap.clear();
    }
    checkVertices(input.base, input.baseLabel);
    checkRecordsFinite(input.records, "the morph targets");
    // By position, a basept other than the base's is no refusal (morph/refusals.h).
    TakingPart taking = checkRecordsTakePart(input.records, input.base, input.baseLabel,
                                             verb + " it with " + input.wording.byPosition +
                                                 " to match its vertices by position");
    if (!taking.refusal.empty())
        throw Refusal(taking.refusal);
    warnings = std::move(taking.warnings);
    MorphDocument doc;
    doc.distanceFactor = input.distanceFactor;
    doc.selectedOnly = false;
    // The records are moved, not copied, so input.records must not be read after this. Apply and
    // combine take their input by value, which keeps the caller's own list intact.
    doc.MTList = std::move(input.records);
    // The document needs its own copy because apply moves model1 in place, while the base belongs
    // to the caller and is const.
    copyPositions(doc.model1, input.base);
    return doc;
}

// What mirror and split need of their input.
void checkEditInput(const CModel& source, const std::string& label, const MorphTargetList& records,
                    const std::string& verb) {
    checkRecordsOnSource(records, source, label, true,
                         "a record is " + verb + " on the mesh it was made on");
}

// The pointers refer to the elements of the list itself, so take them only after the last
// push_back and use them while the list lives.
std::vector<const MorphTarget*> pointers(const MorphTargetList& records) {
    std::vector<const MorphTarget*> out;
    for (const MorphTarget& record : records)
        out.push_back(&record);
    return out;
}

} // namespace

CreateOutput create(const CreateInput& input) {
    checkFactor(input.distanceFactor, input.wording.distance);
    checkVertices(input.source, input.sourceLabel);
    checkVertices(input.target, input.targetLabel);
    const size_t n1 = input.source.positions.size(), n2 = input.target.positions.size();
    // The displacement of a vertex is taken between equal indices of the two meshes, so counts of
    // 100 and 101 are refused, not cut to the shorter.
    if (n1 != n2)
        throw Refusal(input.sourceLabel + " has " + std::to_string(n1) + " vertices and " +
                      input.targetLabel + " has " + std::to_string(n2) +
                      "; a morph target needs two meshes with the same, non-zero number of "
                      "vertices");
    // No application as the panel's follows: the record is the result, and the document only
    // holds it for the report.
    MorphDocument doc;
    doc.MTList.push_back(morphTargetBetween(input.source, input.target, input.distanceFactor));
    doc.selectedMT = 0;
    updateAllMaxDelta(doc.MTList);
    if (doc.MTList[0].deltas.empty())
        throw Refusal("no vertex of " + input.targetLabel + " moved more than the tolerance " +
                      std::to_string(matchTolerance(input.source, input.distanceFactor)) +
                      " from " + input.sourceLabel + input.wording.nothingWritten + " (a smaller " +
                      input.wording.distance + " keeps smaller moves)");
    // The report reads the record inside the document, so it has to be made before the next line
    // moves that record out.
    CreateOutput out{{}, addedMTReport(doc)};
    out.record = std::move(doc.MTList[0]);
    out.record.weight = 0.0f;
    return out;
}

ApplyOutput apply(MixInput input) {
    Warnings warnings;
    MorphDocument doc = mixDocument(input, "apply", warnings);
    // The result is model 1 itself moved: no second model and no links.
    const bool moved = applyAllToModel1(doc) > 0;
    if (input.byPosition)
        checkMatchesByPosition(doc, input.baseLabel, input.wording);
    if (!moved)
        throw Refusal("no vertex of " + input.baseLabel + " was moved" +
                      input.wording.nothingWritten);
    return {std::move(doc.model1.positions), std::move(warnings)};
}

CombineOutput combine(MixInput input, const std::string& name) {
    Warnings warnings;
    MorphDocument doc = mixDocument(input, "combine", warnings);
    // The mix is made on the document's copy of the base, whose positions also give the tolerance
    // named in the refusal below.
    MorphTarget mix = combineOnModel1(doc, name);
    if (input.byPosition)
        checkMatchesByPosition(doc, input.baseLabel, input.wording);
    // Records can cancel each other: displacements of +2 and -2 on one vertex at weight 1 add up
    // to 0. When that leaves no vertex at all, the mix is refused.
    if (mix.indices.empty())
        throw Refusal("the mix moves no vertex of " + input.baseLabel +
                      " more than the tolerance " +
                      std::to_string(matchTolerance(doc.model1, doc.distanceFactor)) +
                      input.wording.nothingWritten);
    updateMaxDelta(mix);
    // The report needs its own statement: the braces below are evaluated from left to right, so
    // the mix would already be moved away if the report were made there.
    std::string report = editReport("Combine MT", {&mix});
    return {std::move(mix), std::move(report), std::move(warnings)};
}

MirrorOutput mirror(const MirrorInput& input) {
    checkFactor(input.distanceFactor, input.wording.distance);
    checkFactor(input.maxDistanceFactor, input.wording.maxDistance);
    checkEditInput(input.source, input.sourceLabel, input.records, "mirrored");
    MirrorOptions options;
    options.axis = input.axis;
    options.distanceFactor = input.distanceFactor;
    options.maxDistanceFactor = input.maxDistanceFactor;
    // The partners depend on the mesh and the options, not on a record, so they are found once and
    // used for all records.
    const MirrorMatch match = mirrorMatch(input.source, options);
    if (!match.error.empty())
        throw Refusal(input.sourceLabel + ": " + match.error);
    MirrorOutput out;
    bool kept = false;
    MirrorResult counts;
    for (const MorphTarget& record : input.records) {
        MirrorResult result = mirrorMorphTarget(input.source, match, record, input.axis);
        // This must be read before the record is moved out on the next line.
        kept = kept || !result.record.indices.empty();
        out.records.push_back(std::move(result.record));
        // The counts are the same for every record of one mesh, so the last ones stand for all.
        // The record inside was moved out just before; only the counts may be read from here on.
        counts = std::move(result);
    }
    out.partners = match.partners;
    out.bySurface = match.bySurface;
    out.withoutPartner = match.none;
    // One record with a vertex is enough to go on. Empty ones stay in the list, so output k still
    // belongs to input k.
    if (!kept)
        throw Refusal("no mirrored record keeps a vertex (" + std::to_string(out.withoutPartner) +
                      " of " + std::to_string(input.source.positions.size()) + " vertices of " +
                      input.sourceLabel +
                      " have neither a mirror partner within the tolerance nor a point of the "
                      "surface within " +
                      input.wording.maxDistance + ")" + input.wording.nothingWritten +
                      " (a larger " + input.wording.distance + " finds partners further away)");
    updateAllMaxDelta(out.records);
    out.report = editReport("Mirror MT", pointers(out.records), {mirrorCountsLine(counts)});
    return out;
}

SplitOutput split(const SplitInput& input) {
    checkFactor(input.falloff, input.wording.falloff);
    checkEditInput(input.source, input.sourceLabel, input.records, "split");
    SplitOutput out;
    for (const MorphTarget& record : input.records) {
        SplitResult result = splitMorphTarget(input.source, record, input.axis, input.falloff);
        // Left goes before right, so input record k gives the parts 2k and 2k + 1: record 1 of
        // three ends up at 2 and 3 of six.
        out.records.push_back(std::move(result.left));
        out.records.push_back(std::move(result.right));
    }
    if (std::all_of(out.records.begin(), out.records.end(),
                    [](const MorphTarget& part) { return part.indices.empty(); }))
        throw Refusal("no part keeps a vertex" + input.wording.nothingWritten);
    // This runs after the refusal above, so at least one part has content and the words "written
    // all the same" hold for the empty ones.
    for (const MorphTarget& part : out.records)
        if (part.indices.empty())
            out.warnings.push_back(keepsNoVertexWarning(part) + input.wording.writtenAnyway);
    updateAllMaxDelta(out.records);
    out.report = editReport("Split MT", pointers(out.records));
    return out;
}

} // namespace kalvex::operations
