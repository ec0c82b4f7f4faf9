/*
 * Wraps the history around changes to the document's list. It also tracks whether a file holds the
 * present state. The saved point is a revision number, which undo and redo compare with the
 * revision they land on.
 */
#include "morph/list_session.h"

namespace kalvex {

void ListSession::append(MorphDocument& doc, MorphTarget record) {
    history_.record(doc.MTList, doc.selectedMT);
    doc.MTList.push_back(std::move(record));
    doc.selectedMT = static_cast<int32_t>(doc.MTList.size() - 1);
}

void ListSession::replace(MorphDocument& doc, MorphTargetList records, std::string fileName) {
    history_.record(std::move(doc.MTList), doc.selectedMT);
    doc.MTList = std::move(records);
    doc.selectedMT = 0;
    modified_ = false;
    // Read after recording, which gives the new list its own number; read earlier, it would name
    // the replaced list.
    savedRevision_ = history_.revision();
    fileName_ = std::move(fileName);
}

bool ListSession::undo(MorphDocument& doc) {
    if (!history_.undo(doc.MTList, doc.selectedMT))
        return false;
    modified_ = history_.revision() != savedRevision_;
    return true;
}

bool ListSession::redo(MorphDocument& doc) {
    if (!history_.redo(doc.MTList, doc.selectedMT))
        return false;
    modified_ = history_.revision() != savedRevision_;
    return true;
}

void ListSession::saved(std::string fileName) {
    modified_ = false;
    savedRevision_ = history_.revision();
    if (!fileName.empty())
        fileName_ = std::move(fileName);
}

} // namespace kalvex
