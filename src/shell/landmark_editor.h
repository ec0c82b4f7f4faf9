#pragma once
// The pairs of the "ランドマーク" dialog, without widgets: the vertex picked last in model 1 and
// in model 2, the pairs made of them, and their PAIRS file.

#include "morph/landmark_pairs.h"
#include "shell/file_commands.h"

#include <array>
#include <cstdint>
#include <string>

namespace kalvex {

struct LandmarkEditor {
    LandmarkPairs pairs;
    std::array<int32_t, 2> picked{-1, -1}; // per slot: the vertex picked last, or -1

    // After a pick in the view: the vertex of a picked point (>= 0; -1 for no point) becomes that
    // slot's vertex.
    void notePick(Slot slot, int32_t vertex);
    bool canAdd() const { return picked[0] >= 0 && picked[1] >= 0; }
    // Appends (model 1's vertex, model 2's vertex); false when either is missing.
    bool add();
    // Removes the pair at `row`; false when there is none.
    bool remove(size_t row);
};

// Replaces the pairs by those of the PAIRS file at `path`; a file that fails to read shows a box
// (owner: the view) and leaves them. True when they were replaced.
bool loadLandmarks(FileCommandContext& context, LandmarkEditor& editor, const std::string& path);
// Writes the pairs to `path`; a failure shows a box. True when the file was written.
bool saveLandmarks(FileCommandContext& context, const LandmarkEditor& editor,
                   const std::string& path);

} // namespace kalvex
