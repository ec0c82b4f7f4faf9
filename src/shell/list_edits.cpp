/*
 * Edits the morph target list: undo, redo, rename, duplicate, move, mirror, split and a record
 * made from the current shape. An edit first checks that it applies, computes what it needs, then
 * changes list and selection inside listSession.edit, the session that undo and redo step through.
 * Afterwards it applies the selected weight again and writes a report to the information log. An
 * edit that is refused or yields nothing returns false before it reaches the session.
 */
#include "shell/list_edits.h"

#include "morph/application.h"
#include "morph/combine.h"
#include "morph/reports.h"
#include "morph/split.h"
#include "shell/panel_actions.h"
#include "transfer/mirror.h"

#include <utility>
#include <vector>

namespace kalvex {
namespace {

constexpr const char* kNothingKept = "Nothing kept; no record added";

// The pointer aims into MTList, so it must be fetched again after an edit that inserts records, as
// an insertion may move the storage.
const MorphTarget* selectedRecord(const MorphDocument& doc) {
    return doc.hasSelectedMT() ? &doc.MTList[static_cast<size_t>(doc.selectedMT)] : nullptr;
}

// Mirroring and splitting work by index on model 1.
bool selectedFitsModel1(const MorphDocument& doc) {
    // A negative basept counts as 0, which never matches because model 1 must have positions.
    // Without the clamp the cast would turn it into a huge number.
    const MorphTarget* record = selectedRecord(doc);
    return record && !record->indices.empty() && !doc.model1.positions.empty() &&
           static_cast<size_t>(std::max(record->basept, 0)) == doc.model1.positions.size();
}

// As the panel does after a change of the list: the selected record's weight applied again, or,
// for an emptied list, "MT_Applied" back to model 1's shape.
void applyAsThePanelDoes(FileCommandContext& context) {
    // Call this after the list and selection have their final state, since it works from the
    // selected record. An emptied list has no weight to apply, so model 2 is reset instead, and
    // only if a morph was applied.
    WindowDocument& doc = context.doc;
    if (!doc.MTList.empty()) {
        reapplyAfterListChange(doc, context.view);
        return;
    }
    doc.rebuildApplied = true; // for the list the next edit brings
    if (doc.mtApplied)
        resetModel2(doc);
    context.view.deleteDisplayLists();
    context.view.redraw();
}

void report(FileCommandContext& context, const char* title, std::vector<const MorphTarget*> shown,
            const std::vector<std::string>& lines = {}) {
    context.shell.infoText += editReport(title, shown, lines);
}

// Inserts the records after the selected one (at the end without one) and selects the first.
void insertAfterSelected(MorphDocument& doc, std::vector<MorphTarget>&& records) {
    // With record 1 selected in a list of four, at is 2; without a selection it is 4, the end. The
    // same index is the first new record's place, so records must not be empty or the selection
    // would miss them.
    const size_t at =
        doc.hasSelectedMT() ? static_cast<size_t>(doc.selectedMT) + 1 : doc.MTList.size();
    doc.MTList.insert(doc.MTList.begin() + static_cast<std::ptrdiff_t>(at),
                      std::make_move_iterator(records.begin()),
                      std::make_move_iterator(records.end()));
    doc.selectedMT = static_cast<int32_t>(at);
}

// The records moved into a list of their own (a braced list would copy them).
template <class... Records> std::vector<MorphTarget> moved(Records&&... records) {
    // The arguments are moved from even when they are plain variables, so callers must not read
    // them afterwards. Their order is kept.
    std::vector<MorphTarget> out;
    (out.push_back(std::move(records)), ...);
    return out;
}

// When the session has no step to take, nothing is applied, redrawn or reported.
bool stepHistory(FileCommandContext& context, bool forward) {
    WindowDocument& doc = context.doc;
    if (!(forward ? doc.listSession.redo(doc) : doc.listSession.undo(doc)))
        return false;
    applyAsThePanelDoes(context);
    std::vector<const MorphTarget*> shown;
    for (const MorphTarget& record : doc.MTList)
        shown.push_back(&record);
    report(context, forward ? "Redo" : "Undo", shown,
           {"Num MT: " + std::to_string(doc.MTList.size())});
    return true;
}

} // namespace

// The duplicate, move, mirror, split and combine edits use this as their own guard too, so a rule
// changed here changes both what is offered and what is done. Rename, undo and redo test for
// themselves.
bool listEditAvailable(const WindowDocument& doc, ListEdit edit) {
    const size_t n1 = doc.model1.positions.size();
    switch (edit) {
    case ListEdit::Undo:
        return doc.listSession.canUndo();
    case ListEdit::Redo:
        return doc.listSession.canRedo();
    case ListEdit::Rename:
    case ListEdit::Duplicate:
        return doc.hasSelectedMT();
    case ListEdit::MoveUp:
        return doc.hasSelectedMT() && doc.selectedMT > 0;
    case ListEdit::MoveDown:
        // In a list of three, index 2 gives 3 < 3, so the last record cannot move down.
        return doc.hasSelectedMT() && static_cast<size_t>(doc.selectedMT) + 1 < doc.MTList.size();
    case ListEdit::Mirror:
    case ListEdit::Split:
        return selectedFitsModel1(doc);
    case ListEdit::Combine:
        // The current shape is compared with model 1 vertex by vertex, which needs equal counts
        // and an applied morph.
        return doc.mtApplied && !doc.MTList.empty() && n1 > 0 && doc.model2.positions.size() == n1;
    }
    return false;
}

bool undoListEdit(FileCommandContext& context) {
    return stepHistory(context, false);
}

bool redoListEdit(FileCommandContext& context) {
    return stepHistory(context, true);
}

bool renameSelectedMT(FileCommandContext& context, const std::string& name) {
    WindowDocument& doc = context.doc;
    if (!doc.hasSelectedMT() || !isUsableMorphTargetName(name))
        return false;
    MorphTarget& record = doc.MTList[static_cast<size_t>(doc.selectedMT)];
    // An unchanged name ends here, so it does not go through the session as an edit.
    if (record.name == name)
        return false;
    doc.listSession.edit(doc, [&] {
        record.name = name;
        return true;
    });
    applyAsThePanelDoes(context);
    report(context, "Rename MT", {selectedRecord(doc)});
    return true;
}

bool duplicateSelectedMT(FileCommandContext& context) {
    WindowDocument& doc = context.doc;
    if (!listEditAvailable(doc, ListEdit::Duplicate))
        return false;
    doc.listSession.edit(doc, [&] {
        // Copied before the insertion, which may move the list's storage. The new name is made
        // unique while the list still holds just the originals.
        MorphTarget copy = doc.MTList[static_cast<size_t>(doc.selectedMT)];
        copy.name = uniqueMorphTargetName(doc.MTList, copy.name);
        insertAfterSelected(doc, moved(copy));
        return true;
    });
    applyAsThePanelDoes(context);
    report(context, "Duplicate MT", {selectedRecord(doc)});
    return true;
}

bool moveSelectedMT(FileCommandContext& context, int offset) {
    WindowDocument& doc = context.doc;
    // Only the sign of offset counts: -3 moves the record up by one place, and 0 counts as down.
    // This check also keeps the neighbour's index below within the list.
    if (!listEditAvailable(doc, offset < 0 ? ListEdit::MoveUp : ListEdit::MoveDown))
        return false;
    doc.listSession.edit(doc, [&] {
        const auto from = static_cast<size_t>(doc.selectedMT);
        const size_t to = offset < 0 ? from - 1 : from + 1;
        std::swap(doc.MTList[from], doc.MTList[to]);
        // The selection follows the record, so repeated calls carry the same one further.
        doc.selectedMT = static_cast<int32_t>(to);
        return true;
    });
    applyAsThePanelDoes(context);
    report(context, "Move MT", {selectedRecord(doc)});
    return true;
}

bool mirrorSelectedMT(FileCommandContext& context) {
    WindowDocument& doc = context.doc;
    if (!listEditAvailable(doc, ListEdit::Mirror))
        return false;
    // Computed outside the edit, so a mirror that fails or keeps nothing never touches the list.
    // Both outcomes go to the log without a box.
    MirrorResult result =
        mirrorMorphTarget(doc.model1, *selectedRecord(doc), Axis::X, doc.distanceFactor);
    if (!result.error.empty()) {
        report(context, "Mirror MT", {}, {result.error});
        return false;
    }
    const std::string partners = mirrorCountsLine(result);
    if (result.record.indices.empty()) {
        report(context, "Mirror MT", {}, {partners, kNothingKept});
        return false;
    }
    doc.listSession.edit(doc, [&] {
        insertAfterSelected(doc, moved(result.record));
        return true;
    });
    applyAsThePanelDoes(context);
    report(context, "Mirror MT", {selectedRecord(doc)}, {partners});
    return true;
}

bool splitSelectedMT(FileCommandContext& context, float falloff) {
    WindowDocument& doc = context.doc;
    // Written as a negated >= so that NaN is refused as well; falloff < 0 would let it through.
    if (!(falloff >= 0.0f) || !listEditAvailable(doc, ListEdit::Split))
        return false;
    SplitResult parts = splitMorphTarget(doc.model1, *selectedRecord(doc), Axis::X, falloff);
    // Only two empty halves stop the split. If one is empty, both are still inserted and a warning
    // names the empty one.
    if (parts.left.indices.empty() && parts.right.indices.empty()) {
        report(context, "Split MT", {}, {kNothingKept});
        return false;
    }
    std::vector<std::string> warnings;
    // Must run before the edit, which moves both parts away and leaves nothing dependable to test.
    for (const MorphTarget* part : {&parts.left, &parts.right})
        if (part->indices.empty())
            warnings.push_back("Warning: " + keepsNoVertexWarning(*part));
    doc.listSession.edit(doc, [&] {
        insertAfterSelected(doc, moved(parts.left, parts.right));
        return true;
    });
    applyAsThePanelDoes(context);
    // The left part was selected on insertion and the right one follows it: with record 2 selected
    // before, they stand at 3 and 4.
    const auto first = static_cast<size_t>(doc.selectedMT);
    report(context, "Split MT", {&doc.MTList[first], &doc.MTList[first + 1]}, warnings);
    return true;
}

bool addCurrentShapeMT(FileCommandContext& context) {
    WindowDocument& doc = context.doc;
    if (!listEditAvailable(doc, ListEdit::Combine))
        return false;
    // Taken from the shape as it is now, before the list changes and the weights are applied
    // again.
    MorphTarget mix = currentShapeMorphTarget(doc, uniqueMorphTargetName(doc.MTList, "Mix"));
    if (mix.indices.empty()) {
        report(context, "Combine MT", {}, {kNothingKept});
        return false;
    }
    doc.listSession.edit(doc, [&] {
        // Goes to the end of the list, unlike the other new records, which follow the selected
        // one.
        doc.MTList.push_back(std::move(mix));
        doc.selectedMT = static_cast<int32_t>(doc.MTList.size() - 1);
        return true;
    });
    applyAsThePanelDoes(context);
    report(context, "Combine MT", {selectedRecord(doc)});
    return true;
}

} // namespace kalvex
