#pragma once
// The morph-target list's session: its history and its saved point. Every change of the window's
// list goes through it, so that undo, redo and the question before changes are lost see each one.

#include "morph/list_history.h"
#include "morph/morph_document.h"

#include <cstdint>
#include <string>
#include <utility>

namespace kalvex {

class ListSession {
public:
    // A change the user makes (an edit, "MT作成", "MT削除"): `change` alters doc's list and
    // selection and returns true, or returns false having altered nothing. A change is recorded
    // for undo and leaves the list with changes no file holds.
    template <class Change> bool edit(MorphDocument& doc, Change&& change) {
        MorphTargetList before = doc.MTList;
        const int32_t selected = doc.selectedMT;
        if (!std::forward<Change>(change)())
            return false;
        history_.record(std::move(before), selected);
        modified_ = true;
        return true;
    }
    // A record read from a single file, appended and selected; recorded for undo. Nothing is lost
    // that the file does not hold, so the saved point stays.
    void append(MorphDocument& doc, MorphTarget record);
    // The list replaced by records read from `fileName` (a list file; empty for an import, which
    // no list file holds): recorded for undo, the saved point is the new list, record 0 selected.
    void replace(MorphDocument& doc, MorphTargetList records, std::string fileName);

    // Each false, with nothing changed, when there is no step. A step back to the state a file
    // holds leaves nothing to lose; any other leaves changes.
    bool undo(MorphDocument& doc);
    bool redo(MorphDocument& doc);
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    // Model 1 was replaced: the records' mesh is gone, and so are the steps back to them.
    void forgetHistory() { history_.clear(); }

    // The list has changes that no list file holds.
    bool modified() const { return modified_; }
    // The list as it is now was written to `fileName` (empty: a single file that holds the whole
    // list, which keeps the list's file name).
    void saved(std::string fileName = {});
    // The user chose to let the changes go (the list is about to be replaced).
    void dropChanges() { modified_ = false; }
    // The file-name part of the list file last loaded or saved (the save dialog proposes it).
    const std::string& fileName() const { return fileName_; }

private:
    ListHistory history_;
    bool modified_ = false;
    uint64_t savedRevision_ = 0; // the history's revision of the state a file holds
    std::string fileName_;
};

} // namespace kalvex
