#pragma once
// The state that morph creation, application and the file commands work on: the two model slots,
// the morph-target list and the flags between them. The viewer of the GUI extends it with the
// camera and display fields; the batch tool uses it alone.

#include "model/model.h"
#include "morph/application_cache.h"
#include "morph/morph_target.h"

#include <array>
#include <cstdint>

namespace kalvex {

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

// How morph operations make the view follow a change of the current model. The view implements
// it; the batch tool and tests pass NullViewRefresh or a recorder.
class ViewRefresh {
public:
    virtual ~ViewRefresh() = default;
    // Pivot mode 1 only: move the rotation centre to the current model's box centre.
    virtual void followModelCentre() = 0;
    // setPivotMode with the current mode.
    virtual void reapplyPivotMode() = 0;
    // Drop the current slot's display lists.
    virtual void deleteDisplayLists() = 0;
    virtual void redraw() = 0;
};

class NullViewRefresh final : public ViewRefresh {
public:
    void followModelCentre() override {}
    void reapplyPivotMode() override {}
    void deleteDisplayLists() override {}
    void redraw() override {}
};

struct MorphDocument {
    std::array<SelectionRecord, 2> selection{};
    int32_t currentSlot = 0; // 1: model 2, anything else: model 1
    float distanceFactor = 0.0001f;
    bool mtApplied = false;
    bool rebuildApplied = false;
    bool selectedOnly = true;
    CModel model1;
    CModel model2;
    MorphTargetList MTList;
    int32_t selectedMT = 0;
    int32_t shadingMode = 1; // 0 flat, 1 smooth recomputed, 2 smooth from the file's normals
    // Derived by application; whoever replaces model 2 outside application calls invalidate().
    ApplicationCache applicationCache;

    CModel& currentModel() { return currentSlot == 1 ? model2 : model1; }
    const CModel& currentModel() const { return currentSlot == 1 ? model2 : model1; }
    bool hasSelectedMT() const {
        return selectedMT >= 0 && static_cast<size_t>(selectedMT) < MTList.size();
    }
    void clearCurrentSelection() { selection[currentSlot == 1 ? 1 : 0].clear(); }
};

} // namespace kalvex
