#pragma once
// Checked access to the model tables that drawing, picking and the selection read: every index
// taken from the model is compared with its table before use.

#include "model/model.h"
#include "view/viewer.h"

#include <cstddef>
#include <cstdint>

namespace kalvex {

// The face at position `facePosition` of group `group`, or null when either does not exist.
inline const Face* faceInGroup(const CModel& model, size_t group, size_t facePosition,
                               int32_t* faceIndexOut = nullptr) {
    if (group >= model.groups.size() || !model.groups[group])
        return nullptr;
    const std::vector<int32_t>& indices = model.groups[group]->faceIndices;
    if (facePosition >= indices.size())
        return nullptr;
    const int32_t faceIndex = indices[facePosition];
    if (faceIndex < 0 || static_cast<size_t>(faceIndex) >= model.faces.size())
        return nullptr;
    if (faceIndexOut != nullptr)
        *faceIndexOut = faceIndex;
    return &model.faces[faceIndex];
}

// Visits every face of the model in drawing order, group by group and faces in group order, as
// visit(face, faceIndex, group, positionInGroup).
template <class Visit> inline void forEachDrawnFace(const CModel& model, Visit&& visit) {
    for (size_t g = 0; g < model.groups.size(); ++g) {
        if (!model.groups[g])
            continue;
        const size_t count = model.groups[g]->faceIndices.size();
        for (size_t f = 0; f < count; ++f) {
            int32_t faceIndex = 0;
            const Face* face = faceInGroup(model, g, f, &faceIndex);
            if (face != nullptr)
                visit(*face, faceIndex, g, f);
        }
    }
}

// The corners a face really has: cornerCount when its index table holds that many, else 0.
inline int32_t cornersOf(const Face& face) {
    if (face.cornerCount < 0 || static_cast<size_t>(face.cornerCount) > face.positionIndices.size())
        return 0;
    return face.cornerCount;
}

// The position of corner j of a face, or null when the corner or its position does not exist.
inline const Vector3* cornerPosition(const CModel& model, const Face& face, int32_t corner) {
    if (corner < 0 || corner >= cornersOf(face))
        return nullptr;
    const int32_t index = face.positionIndices[corner];
    if (index < 0 || static_cast<size_t>(index) >= model.positions.size())
        return nullptr;
    return &model.positions[index];
}

inline size_t slotIndex(const CViewer& viewer) {
    return slotIndex(viewer.doc.currentSlot);
}

inline const SelectionRecord& currentSelection(const CViewer& viewer) {
    return viewer.doc.selection[slotIndex(viewer)];
}

// The face a selection names in the model, or null for a stale or empty selection.
inline const Face* selectedFace(const CModel& model, const SelectionRecord& record) {
    return faceInGroup(model, record.names[2], record.names[3]);
}

} // namespace kalvex
