#pragma once
// The window's document: the morph document with the slot shown, the last pick of each slot and
// the list's session. The shell's commands work on it alone; the view (CViewer) holds it beside
// its own state (camera, lights, display lists and switches).

#include "morph/list_session.h"
#include "morph/morph_document.h"

#include <array>
#include <cstdint>

namespace kalvex {

// The kinds of pick, as the view's name stack holds them.
inline constexpr uint32_t kPickPoint = 6912;
inline constexpr uint32_t kPickLine = 6913;
inline constexpr uint32_t kPickFace = 6914;

// The name stack of the last pick of one slot: 0, kind, group, face in group, corner, unused.
struct SelectionRecord {
    std::array<uint32_t, 10> names{};

    void clear() { names.fill(0); }
    bool empty() const { return names[1] == 0; }
    uint32_t kind() const { return names[1]; }
    bool operator==(const SelectionRecord&) const = default;
};

struct WindowDocument : MorphDocument {
    CModel& currentModel() { return currentSlot == 1 ? model2 : model1; }
    const CModel& currentModel() const { return currentSlot == 1 ? model2 : model1; }
    void clearCurrentSelection() { selection[currentSlot == 1 ? 1 : 0].clear(); }

    std::array<SelectionRecord, 2> selection{};
    int32_t currentSlot = 0; // 1: model 2, anything else: model 1
    ListSession listSession;
};

} // namespace kalvex
