/*
 * Keeps the list's past and future states on two stacks, whose backs are the next undo and redo
 * steps. Recording pushes the state before a change and empties the redo stack; a step pushes the
 * caller's list on one stack and takes the back of the other. Each state carries its revision
 * along, so a restored state is recognised by number.
 */
#include "morph/list_history.h"

#include <utility>
#include <vector>

namespace kalvex {
size_t snapshotBytes(const MorphTargetList& list) {
    size_t bytes = sizeof(MorphTarget) * list.size();
    for (const MorphTarget& record : list)
        bytes += record.name.size() + record.source.size() + record.target.size() +
                 sizeof(int32_t) * (record.indices.size() + record.positionMap.size()) +
                 sizeof(Vector3) * (record.vertices.size() + record.deltas.size());
    return bytes;
}

void ListHistory::record(MorphTargetList list, int32_t selected) {
    // Derived from model 1 by application, which rebuilds it after every restore.
    for (MorphTarget& record : list)
        std::vector<int32_t>().swap(record.positionMap);
    undo_.push_back({std::move(list), selected, revision_});
    // Numbers are not reused: after a change from 0 to 1 and an undo to 0, the next change gives
    // 2, so the dropped state 1 is not mistaken for it.
    revision_ = nextRevision_++;
    redo_.clear();
    trim();
}

// Moves the current state onto `to` and takes the last state of `from`.
bool ListHistory::step(std::deque<ListSnapshot>& from, std::deque<ListSnapshot>& to,
                       MorphTargetList& list, int32_t& selected) {
    if (from.empty())
        return false;
    to.push_back({std::move(list), selected, revision_});
    list = std::move(from.back().list);
    selected = from.back().selected;
    revision_ = from.back().revision;
    from.pop_back();
    return true;
}

bool ListHistory::undo(MorphTargetList& list, int32_t& selected) {
    return step(undo_, redo_, list, selected);
}

bool ListHistory::redo(MorphTargetList& list, int32_t& selected) {
    return step(redo_, undo_, list, selected);
}

void ListHistory::clear() {
    undo_.clear();
    redo_.clear();
}

void ListHistory::trim() {
    size_t bytes = 0;
    for (const ListSnapshot& s : undo_)
        bytes += snapshotBytes(s.list);
    // The newest step always stays, however large.
    while (undo_.size() > 1 && (undo_.size() > kMaxSteps || bytes > kMaxBytes)) {
        // Subtracted before the pop, while the front snapshot still exists.
        bytes -= snapshotBytes(undo_.front().list);
        undo_.pop_front();
    }
}

} // namespace kalvex
