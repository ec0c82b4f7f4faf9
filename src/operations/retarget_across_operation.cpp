/*
 * Carries records from a source mesh onto a target with other vertices and faces, in three steps.
 * The source is wrapped onto the target, which gives a fitted mesh with the source's topology; the
 * records are retargeted to that mesh by index; then they are transferred from its surface to the
 * target's vertices. In the last step, meshes of several separate parts are handled as a largest
 * part and a rest, and the results are joined under the target's own indices. A failure in the
 * transfer comes back as a result with an error, which the entry function turns into a Refusal.
 */
#include "operations/retarget_across_operation.h"

#include "morph/record_on_source.h"
#include "morph/refusals.h"
#include "operations/checks.h"
#include "operations/retarget_operation.h"
#include "operations/transfer_operation.h"
#include "operations/wrap_operation.h"
#include "wrap/wrap_mesh.h"

#include <algorithm>

namespace kalvex::operations {
namespace {

// The check and the wrap itself both build their input here, so what was checked is what runs.
WrapInput wrapInput(const RetargetAcrossInput& input) {
    return {.source = input.source,
            .sourceLabel = input.sourceLabel,
            .target = input.target,
            .targetLabel = input.targetLabel,
            .pairs = input.pairs,
            .pairsLabel = input.pairsLabel,
            .options = input.wrap,
            .wording = input.wording};
}

// The vertices `in` marks and the faces among them (a face goes with its first corner), with
// `kept`, per vertex of the part, its index in `model`. Only what the transfer reads: positions
// and the faces' corners.
CModel partOf(const CModel& model, const std::vector<uint8_t>& in, std::vector<int32_t>& kept) {
    CModel part;
    part.name = model.name;
    // Maps a vertex of the model to its place in the part, -1 for one left out. Marks of {1, 0, 1}
    // give index {0, -1, 1} and kept {0, 2}. The list kept must come in empty, since its size
    // numbers the part's vertices.
    std::vector<int32_t> index(model.positions.size(), -1);
    for (size_t v = 0; v < model.positions.size(); ++v)
        if (in[v]) {
            index[v] = static_cast<int32_t>(kept.size());
            kept.push_back(static_cast<int32_t>(v));
            part.positions.push_back(model.positions[v]);
        }
    for (const Face& face : model.faces) {
        if (face.positionIndices.empty())
            continue;
        // A negative corner becomes a huge number in this cast, so the one range test below
        // catches it as well.
        const auto first = static_cast<size_t>(face.positionIndices[0]);
        if (first >= in.size() || !in[first])
            continue;
        Face copy;
        // A corner outside the part becomes -1 instead of being dropped, so the face keeps its
        // number of corners: with index {0, -1, 1}, the corners 0, 2, 1 become 0, 1, -1.
        for (int32_t c : face.positionIndices) {
            const bool inside = c >= 0 && static_cast<size_t>(c) < index.size() &&
                                index[static_cast<size_t>(c)] >= 0;
            copy.positionIndices.push_back(inside ? index[static_cast<size_t>(c)] : -1);
        }
        copy.cornerCount = static_cast<int32_t>(copy.positionIndices.size());
        part.faces.push_back(std::move(copy));
    }
    return part;
}

// `model` with only the faces of the vertices `in` marks, every vertex kept (records by index
// stay valid).
CModel withFacesOf(const CModel& model, const std::vector<uint8_t>& in) {
    // Nothing is renumbered here, unlike in partOf: faces are copied with their corners as they
    // are, and vertices outside the marks stay without a face of their own.
    CModel out;
    out.name = model.name;
    out.positions = model.positions;
    for (const Face& face : model.faces)
        if (!face.positionIndices.empty() &&
            static_cast<size_t>(face.positionIndices[0]) < in.size() &&
            in[static_cast<size_t>(face.positionIndices[0])])
            out.faces.push_back(face);
    return out;
}

// The records of a transfer onto a part of TARGET, by TARGET's indices, added to `into`.
void addPart(TransferResult& into, TransferResult part, const std::vector<int32_t>& kept,
             const CModel& target) {
    // The counts can be added because the parts share no vertex: 900 and 100 make the 1000 of the
    // whole target.
    into.targetVertices += part.targetVertices;
    into.outOfReach += part.outOfReach;
    into.filled += part.filled;
    into.fillUsed = into.fillUsed || part.fillUsed;
    // The first part sets the length of the list. Any later part must come from the same records
    // in the same order, since they are joined by position k.
    if (into.records.empty())
        into.records.resize(part.records.size());
    for (size_t k = 0; k < part.records.size(); ++k) {
        MorphTarget& record = part.records[k];
        MorphTarget& whole = into.records[k];
        if (whole.name.empty()) {
            whole = record;
            whole.indices.clear();
            whole.vertices.clear();
            whole.deltas.clear();
        }
        // The part's record counts the vertices of the part; the joined one must fit the whole
        // target.
        whole.basept = static_cast<int32_t>(target.positions.size());
        for (size_t m = 0; m < record.indices.size(); ++m) {
            // Translates the part's index into the target's: with kept {0, 2}, vertex 1 of the
            // part is vertex 2 of the target.
            const int32_t v = kept[static_cast<size_t>(record.indices[m])];
            whole.indices.push_back(v);
            whole.vertices.push_back(target.positions[static_cast<size_t>(v)]);
            whole.deltas.push_back(record.deltas[m]);
        }
    }
}

// FITTED's records carried onto TARGET. FITTED's separate parts (eyeballs, teeth) lie just
// under its skin where TARGET, a scan or a remesh, has one surface over them: a merged eye would
// take the eyeball's stillness instead of the lid's motion. So TARGET's skin takes the motion
// of FITTED's skin only, and TARGET's other parts that of the whole of FITTED.
TransferResult carryToTarget(const CModel& fitted, const MorphTargetList& records,
                             const CModel& target, const TransferOptions& options) {
    const std::vector<uint8_t> fittedSkin = largestPart(fitted);
    const bool fittedHasParts =
        std::find(fittedSkin.begin(), fittedSkin.end(), uint8_t{0}) != fittedSkin.end();
    // A zero mark is a vertex outside the largest part. Without one there is nothing to keep
    // apart, and a plain transfer does.
    if (!fittedHasParts)
        return transferMorphTargets(fitted, records, target, options);
    const CModel skin = withFacesOf(fitted, fittedSkin);
    const std::vector<uint8_t> targetSkin = largestPart(target);
    // A target in one piece is all skin, so it reads from the fitted skin alone and needs no
    // splitting or joining.
    if (std::find(targetSkin.begin(), targetSkin.end(), uint8_t{0}) == targetSkin.end())
        return transferMorphTargets(skin, records, target, options);
    // The rest is the exact complement of the skin, so each target vertex falls into one part and
    // is added at most once.
    std::vector<uint8_t> targetRest(targetSkin.size());
    for (size_t v = 0; v < targetSkin.size(); ++v)
        targetRest[v] = !targetSkin[v];
    // Measured on the whole target and handed to both transfers, so that both drop small moves by
    // the same limit. Measured per part, it would depend on the extent of that part.
    const float tolerance = matchTolerance(target, options.distanceFactor);
    std::vector<int32_t> skinKept, restKept;
    const CModel targetSkinPart = partOf(target, targetSkin, skinKept);
    const CModel targetRestPart = partOf(target, targetRest, restKept);
    TransferResult onSkin = transferOntoPart(skin, records, targetSkinPart, options, {}, tolerance);
    // A failed part ends the whole transfer, and its own error reaches the caller.
    if (!onSkin)
        return onSkin;
    TransferResult onRest =
        transferOntoPart(fitted, records, targetRestPart, options, {}, tolerance);
    if (!onRest)
        return onRest;
    TransferResult whole;
    whole.ok = true;
    addPart(whole, std::move(onSkin), skinKept, target);
    addPart(whole, std::move(onRest), restKept, target);
    for (MorphTarget& record : whole.records) {
        // The rest's vertices were appended after the skin's, so the indices are out of order.
        // Sorting positions instead of the values keeps the three parallel lists together: indices
        // {4, 9, 2} give the order {2, 0, 1} and so {2, 4, 9}.
        std::vector<size_t> order(record.indices.size());
        for (size_t m = 0; m < order.size(); ++m)
            order[m] = m;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return record.indices[a] < record.indices[b]; });
        // Starting from a copy keeps the name and the other fields and gives the three lists their
        // right length.
        MorphTarget sorted = record;
        for (size_t m = 0; m < order.size(); ++m) {
            sorted.indices[m] = record.indices[order[m]];
            sorted.vertices[m] = record.vertices[order[m]];
            sorted.deltas[m] = record.deltas[order[m]];
        }
        record = std::move(sorted);
        // The largest displacement is worked out again now that the record holds the vertices of
        // both parts.
        updateMaxDelta(record);
    }
    // Judged on the joined records: one that is empty on the skin but has a vertex in the rest
    // counts as kept and gets no warning.
    bool anyKept = false;
    for (size_t k = 0; k < whole.records.size(); ++k) {
        if (!whole.records[k].indices.empty())
            anyKept = true;
        else
            whole.warnings.push_back(recordLabel(records[k], k) + " keeps no vertex of " +
                                     meshName(target) + " above the tolerance");
    }
    if (!anyKept) {
        whole.ok = false;
        whole.error = "no morph target keeps a vertex of " + meshName(target) +
                      " that moves more than the tolerance " + std::to_string(tolerance) +
                      "; nothing to write";
    }
    return whole;
}

} // namespace

void checkRetargetAcrossSource(const RetargetAcrossInput& input) {
    // The retarget's checks of the source and records, with the source standing for FITTED,
    // which has its topology.
    checkRetargetSource({.source = input.source,
                         .sourceLabel = input.sourceLabel,
                         .records = input.records,
                         .target = input.source,
                         .targetLabel = input.sourceLabel,
                         .options = input.retarget,
                         .wording = input.wording});
    checkWrapSource(wrapInput(input));
}

RetargetAcrossOutput retargetAcross(const RetargetAcrossInput& input) {
    // Unfit records are refused here, before any work goes into the wrap.
    checkRetargetAcrossSource(input);
    WrapOutput wrapped = wrap(wrapInput(input));
    RetargetAcrossOutput out;
    // The fitted mesh is moved to its final place first, because the retarget and the transfer
    // below both read it from there. The wrap's report stays behind for the end.
    out.fitted = std::move(wrapped.fitted);
    const std::string fittedLabel = input.sourceLabel + " fitted onto " + input.targetLabel;
    // The fitted mesh has the source's vertices in the same order, so the records pass over by
    // index and only their displacements need adapting.
    RetargetOutput retargeted = retarget({.source = input.source,
                                          .sourceLabel = input.sourceLabel,
                                          .records = input.records,
                                          .target = out.fitted,
                                          .targetLabel = fittedLabel,
                                          .options = input.retarget,
                                          .wording = input.wording});
    // Only the distance factor is taken over from the retarget; the other transfer options keep
    // their defaults.
    TransferOptions options;
    options.distanceFactor = input.retarget.distanceFactor;
    // The transfer's checks, once, before the work.
    const TransferInput carry{.source = out.fitted,
                              .sourceLabel = fittedLabel,
                              .records = retargeted.records,
                              .target = input.target,
                              .targetLabel = input.targetLabel,
                              .options = options,
                              .wording = input.wording};
    checkTransferSource(carry);
    checkVertices(input.target, input.targetLabel);
    TransferResult transferred =
        carryToTarget(out.fitted, retargeted.records, input.target, carry.options);
    if (!transferred)
        throw Refusal(transferred.error);
    // The reports follow the order of the three steps. The transfer's is made before its records
    // are moved out on the next line.
    out.report = wrapped.report + retargeted.report + transferReport(transferred);
    out.records = std::move(transferred.records);
    out.warnings = std::move(retargeted.warnings);
    // Appended after the retarget's, so the warnings stay in the order they arose.
    out.warnings.insert(out.warnings.end(), transferred.warnings.begin(),
                        transferred.warnings.end());
    return out;
}

} // namespace kalvex::operations
