/*
 * Keeps the last picked vertex of both models, joins them into landmark pairs, and reads or writes
 * those pairs as a file.
 */
#include "shell/landmark_editor.h"

#include "formats/pairs_format.h"

namespace kalvex {

void LandmarkEditor::notePick(Slot slot, int32_t vertex) {
    // A pick that hit no point (-1) keeps the earlier vertex, so a miss does not undo a choice.
    if (vertex >= 0)
        picked[slotIndex(slot)] = vertex;
}

bool LandmarkEditor::add() {
    if (!canAdd())
        return false;
    // The picks stay set, so a second call without a new pick appends the same pair again.
    pairs.push_back({picked[0], picked[1], 0});
    return true;
}

bool LandmarkEditor::remove(size_t row) {
    if (row >= pairs.size())
        return false;
    pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(row));
    return true;
}

bool loadLandmarks(FileCommandContext& context, LandmarkEditor& editor, const std::string& path) {
    // Read aside first, so a failure leaves the editor's pairs alone.
    LandmarkPairs read;
    if (FileResult result = readLandmarkPairs(path, read); !result) {
        showError(context, "ファイル読み込みに失敗しました。", result.error);
        return false;
    }
    editor.pairs = std::move(read);
    return true;
}

bool saveLandmarks(FileCommandContext& context, const LandmarkEditor& editor,
                   const std::string& path) {
    if (FileResult written = writeLandmarkPairs(editor.pairs, path); !written) {
        showError(context, "File Save Error", written.error);
        return false;
    }
    return true;
}

} // namespace kalvex
