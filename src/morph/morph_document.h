#pragma once
// The state that morph creation, application and the file commands work on: the two model slots,
// the morph-target list and the flags between them. The window's document (window_document.h)
// adds the slot shown, the picks and the list's session; the batch tool uses it alone.

#include "model/model.h"
#include "morph/application_cache.h"
#include "morph/morph_target.h"

#include <cstdint>

namespace kalvex {

struct MorphDocument {
    float distanceFactor = 0.0001f;
    bool mtApplied = false;
    // Model 2 no longer follows model 1 or the list (a load replaced one): the next application
    // rebuilds it.
    bool rebuildApplied = false;
    bool selectedOnly = true;
    CModel model1;
    CModel model2;
    MorphTargetList MTList;
    int32_t selectedMT = 0;
    // Derived by application; whoever replaces model 2 outside application calls invalidate().
    ApplicationCache applicationCache;

    bool hasSelectedMT() const {
        return selectedMT >= 0 && static_cast<size_t>(selectedMT) < MTList.size();
    }
};

} // namespace kalvex
