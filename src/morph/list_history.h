#pragma once
// Undo and redo of the morph-target list: the list and the selected record as they were before
// each change. Snapshots are whole copies without the derived position maps; the oldest go once the
// history holds more than kMaxSteps of them or more than kMaxBytes of record data, so that long
// sessions on large meshes stay within memory.

#include "morph/morph_target.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace kalvex {

struct ListSnapshot {
    MorphTargetList list;
    int32_t selected = 0;
    uint64_t revision = 0;
};

class ListHistory {
public:
    static constexpr size_t kMaxSteps = 100;
    static constexpr size_t kMaxBytes = size_t{1} << 30;

    // The state before a change; makes the redo steps void.
    void record(MorphTargetList list, int32_t selected);
    // Puts the state before the last change into list/selected and keeps the current one for
    // redo. False, with nothing changed, when there is nothing to undo.
    bool undo(MorphTargetList& list, int32_t& selected);
    // The reverse of the last undo. False, with nothing changed, when there is nothing to redo.
    bool redo(MorphTargetList& list, int32_t& selected);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    void clear();
    // Names the current state: every record gives a new number, undo and redo bring back the
    // number of the state they restore (so that the state a file holds is known again).
    uint64_t revision() const { return revision_; }

private:
    void trim();
    bool step(std::deque<ListSnapshot>& from, std::deque<ListSnapshot>& to, MorphTargetList& list,
              int32_t& selected);

    uint64_t revision_ = 0;
    uint64_t nextRevision_ = 1;
    std::deque<ListSnapshot> undo_; // oldest first
    std::deque<ListSnapshot> redo_; // next redo last
};

// The memory a snapshot's records take, roughly.
size_t snapshotBytes(const MorphTargetList& list);

} // namespace kalvex
