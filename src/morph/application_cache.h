#pragma once
// Bookkeeping that keeps one application step proportional to the vertices it moves: the
// vertices whose `changed` flag application has set since model 2 was rebuilt, and the part of
// model 2 whose normals and clusters they make stale. It mirrors the flags and never decides a
// result; a rebuild of model 2 empties it.

#include "model/moved_part.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvex {

struct ApplicationCache {
    bool valid = false;
    // What the cache was built for; a different model 2 (reallocated or resized) invalidates it.
    const void* model2Positions = nullptr;
    size_t positionCount = 0;
    size_t faceCount = 0;

    std::vector<int32_t> changedVertices; // every vertex of model 2 with `changed` set
    MovedPart movedPart;                  // what changedVertices[0..verticesInPart) make stale
    size_t verticesInPart = 0;
    bool faceNormalsFresh = false; // model 2's face normals match its positions but for the
                                   // faces of movedPart
    // Counted up whenever changedVertices starts afresh (a rebuild, a rescan of the flags), and by
    // every application that changed model 2: a drawing made at one count knows what to redraw.
    uint64_t generation = 0;
    uint64_t steps = 0;

    void invalidate() {
        ++generation;
        valid = false;
        changedVertices.clear();
        movedPart.clear();
        verticesInPart = 0;
        faceNormalsFresh = false;
    }
};

} // namespace kalvex
