/*
 * Carries out the control panel's edits on the document and builds the texts the panel shows.
 * Creation and deletion run inside listSession.edit, whose callback returns whether the list
 * changed; the two switches and the tolerance are written straight to the document. Deletion and
 * both switches then meet in reapplyAfterListChange, which applies the selected record's stored
 * weight again. The hint lines only read the document and come back empty when there is nothing to
 * say.
 */
#include "shell/panel_actions.h"

#include "formats/input_checks.h"
#include "formats/text_scan.h"
#include "morph/application.h"
#include "morph/order_hints.h"
#include "morph/refusals.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace kalvex {

int trackbarPosForWeight(float weight) {
    // Written as a negated test because NaN fails every comparison: it leaves here as 0 and never
    // reaches the cast to int, which is undefined for it.
    if (!(weight >= 0.0f))
        return 0;
    if (weight > 1.0f)
        return kTrackbarMax;
    // 0.5 gives 10; 0.99 gives 19.8 and so 19, which leaves the last step to weights that reach 20
    // in the product.
    return static_cast<int>(weight * static_cast<float>(kTrackbarMax));
}

float weightForTrackbarPos(int position) {
    return static_cast<float>(position) / static_cast<float>(kTrackbarMax);
}

float selectedWeight(const MorphDocument& doc) {
    return doc.hasSelectedMT() ? doc.MTList[static_cast<size_t>(doc.selectedMT)].weight : 0.0f;
}

std::string selectedMTName(const MorphDocument& doc) {
    return doc.hasSelectedMT() ? doc.MTList[static_cast<size_t>(doc.selectedMT)].name
                               : std::string();
}

std::string weightText(float weight) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(weight));
    if (n >= 0 && static_cast<size_t>(n) < sizeof buffer)
        return buffer;
    std::string large(static_cast<size_t>(n) + 1, '\0'); // weights near FLT_MAX print 40+ digits
    std::snprintf(large.data(), large.size(), "%.2f", static_cast<double>(weight));
    large.resize(static_cast<size_t>(n));
    return large;
}

bool selectMT(MorphDocument& doc, ViewRefresh& view, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= doc.MTList.size())
        return false;
    doc.selectedMT = index;
    view.deleteDisplayLists();
    view.redraw();
    return true;
}

ApplicationOutcome applyWeight(MorphDocument& doc, ViewRefresh& view, float weight) {
    // The weight is the caller's, not the one stored in the record; the outcome steers the view
    // and is also handed back.
    const ApplicationOutcome outcome = applyMorphTargets(doc, weight, applicationOptionsFor(view));
    followApplication(view, outcome);
    return outcome;
}

bool createMT(WindowDocument& doc, ViewRefresh& view) {
    // Kept outside the callback, which can return only whether a record was created, while
    // showCreatedTarget needs the whole outcome once the edit is over.
    CreationOutcome outcome;
    doc.listSession.edit(doc, [&] {
        outcome = createMorphTarget(doc, applicationOptionsFor(view));
        return outcome.created;
    });
    showCreatedTarget(doc, view, outcome);
    return outcome.created;
}

void reapplyAfterListChange(MorphDocument& doc, ViewRefresh& view) {
    // Without a valid selection the weight is 0. The two view calls below do not depend on the
    // outcome.
    followApplication(
        view, applyMorphTargets(doc, selectedWeight(doc), applicationOptionsFor(view, true)));
    view.deleteDisplayLists();
    view.redraw();
}

void setByPosition(MorphDocument& doc, ViewRefresh& view, int32_t index, bool flag) {
    if (index < 0 || static_cast<size_t>(index) >= doc.MTList.size())
        return;
    // The index may name another record than the selected one; the weight applied next is still
    // the selected record's.
    doc.MTList[static_cast<size_t>(index)].byPosition = flag;
    reapplyAfterListChange(doc, view);
}

void setSelectedOnly(MorphDocument& doc, ViewRefresh& view, bool flag) {
    // Stored before the test for an empty list, so the switch holds for records added later.
    doc.selectedOnly = flag;
    if (doc.MTList.empty())
        return;
    reapplyAfterListChange(doc, view);
}

void deleteSelectedMT(WindowDocument& doc, ViewRefresh& view) {
    if (doc.MTList.empty())
        return;
    doc.listSession.edit(doc, [&] {
        eraseMorphTarget(doc.MTList, doc.selectedMT);
        // Set inside the callback so that erasing and selecting form one edit. Deleting record 2
        // of five selects record 0, not a neighbour.
        doc.selectedMT = 0;
        return true;
    });
    if (!doc.MTList.empty()) {
        reapplyAfterListChange(doc, view); // the first record's weight
        return;
    }
    // With no record left there is nothing to apply, so model 2 is reset directly.
    resetModel2(doc);
    view.deleteDisplayLists();
    view.redraw();
}

void setDistanceFactor(MorphDocument& doc, ViewRefresh& view, float value) {
    // Only whether the refusal is empty counts here; a refused value leaves the old factor in
    // place without a message.
    if (!toleranceFactorRefusal(value, "").empty())
        return;
    doc.distanceFactor = value;
    view.redraw();
}

std::string refusedApplicationLine(const MorphDocument& doc) {
    if (!doc.hasSelectedMT() || doc.model1.positions.empty())
        return {};
    const auto k = static_cast<size_t>(doc.selectedMT);
    const std::string reason = noMoveReason(doc, k, doc.model1.name);
    // The reason is worded the same way for each cause; the cases differ in the remedy they add.
    switch (noMoveCause(doc, k)) {
    case NoMoveCause::None:
        return {};
    case NoMoveCause::NoDisplacements:
        return "MT not applied: " + reason + "; delete it with \"MT削除\"\r\n";
    case NoMoveCause::OtherVertexCount:
        return "MT not applied: " + reason +
               "; tick \"位置で適用\" to match its vertices by position, or load the mesh it was "
               "made on as model 1\r\n";
    case NoMoveCause::NoPositionMatch:
        return "MT not applied: " + reason +
               "; raise \"距離\", or load the mesh it was made on as model 1\r\n";
    }
    return {};
}

std::string reorderedPairLine(const MorphDocument& doc) {
    if (!doc.hasSelectedMT())
        return {};
    const MorphTarget& record = doc.MTList[static_cast<size_t>(doc.selectedMT)];
    // Takes from the record only how many indices it holds, since the sign of a wrong order is
    // that nearly every vertex moved.
    if (!pairLooksReordered(doc.model1, doc.model2, record.indices.size(), doc.distanceFactor))
        return {};
    return "注意: ほぼすべての頂点が動きましたが、2つのモデルの範囲は同じです。頂点の順番が違う"
           "ようです。順番の違うモデルには \"位置で適用\" で適用してください。\r\n";
}

std::string reorderedRecordLine(const MorphDocument& doc) {
    if (!doc.hasSelectedMT())
        return {};
    const MorphTarget& record = doc.MTList[static_cast<size_t>(doc.selectedMT)];
    // Compares the record itself with model 1, so model 2 plays no part, unlike in
    // reorderedPairLine.
    if (!recordLooksReordered(record, doc.model1, doc.distanceFactor))
        return {};
    return "注意: \"" + record.name +
           "\" の元の頂点位置がモデル1の同じ番号の頂点と合いません。頂点の順番が違うようです。"
           "\"位置で適用\" にチェックを入れてください。\r\n";
}

std::string notANumberLine(std::string_view field, std::string_view text) {
    return std::string(field) + "に数値ではない \"" + std::string(text) +
           "\" が入力されたため、使いませんでした。\r\n";
}

namespace {

// Skips the blanks atoi skips, and takes the sign.
std::string_view numericStart(std::string_view text, bool& negative) {
    size_t i = 0;
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    text.remove_prefix(i);
    negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        // One sign at most is taken: "--5" leaves "-5", where integerFromText finds no digit and
        // returns 0.
        text.remove_prefix(1);
    }
    return text;
}

} // namespace

double numberFromText(std::string_view text) {
    return scanDouble(text);
}

int32_t integerFromText(std::string_view text) {
    bool negative = false;
    text = numericStart(text, negative);
    // Wider than the result, so the one step past the int32_t limit still fits before it is
    // tested.
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Clamps instead of overflowing: "3000000000" gives 2147483647. "-2147483648" also leaves
        // here, with its exact value, because its digits exceed the positive limit by one.
        if (value > std::numeric_limits<int32_t>::max())
            return negative ? std::numeric_limits<int32_t>::min()
                            : std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace kalvex
