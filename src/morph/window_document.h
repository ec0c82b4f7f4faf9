#pragma once
// The window's document: the morph document with the slot shown, the last pick of each slot and
// the list's session. The shell's commands work on it alone; the view (CViewer) holds it beside
// its own state (camera, lights, display lists and switches).

#include "morph/list_session.h"
#include "morph/morph_document.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kalvex {

// The kinds of pick, by the names the view's name stack holds for them.
enum class PickKind : uint32_t { None = 0, Point = 6912, Line = 6913, Face = 6914 };

constexpr uint32_t pickName(PickKind kind) {
    return static_cast<uint32_t>(kind);
}

// The name stack of the last pick of one slot: 0, kind, group, face in group, corner, unused.
struct SelectionRecord {
    std::array<uint32_t, 10> names{};

    void clear() { names.fill(0); }
    bool empty() const { return names[1] == 0; }
    PickKind kind() const { return static_cast<PickKind>(names[1]); }
    bool operator==(const SelectionRecord&) const = default;
};

// The two model slots, "モデル1" and "モデル2".
enum class Slot : int32_t { Model1 = 0, Model2 = 1 };

// 0 for model 1, 1 for model 2: the index of a slot's selection and display lists.
inline size_t slotIndex(Slot slot) {
    return slot == Slot::Model2 ? 1 : 0;
}

struct WindowDocument : MorphDocument {
    CModel& currentModel() { return currentSlot == Slot::Model2 ? model2 : model1; }
    const CModel& currentModel() const { return currentSlot == Slot::Model2 ? model2 : model1; }
    void clearCurrentSelection() { selection[slotIndex(currentSlot)].clear(); }

    std::array<SelectionRecord, 2> selection{};
    Slot currentSlot = Slot::Model1; // the slot shown; any value but Model2 stands for model 1
    ListSession listSession;
};

} // namespace kalvex
