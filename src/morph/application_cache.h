#pragma once
// Bookkeeping that keeps one application step proportional to the vertices it moves: the
// vertices whose `changed` flag application has set since model 2 was rebuilt, and the faces
// that use them. It mirrors the flags and never decides a result; a rebuild of model 2 empties it.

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
    std::vector<int32_t> affectedFaces;   // every face that uses one of them, each once
    std::vector<uint8_t> faceListed;      // per face: already in affectedFaces
    size_t verticesWithFaces = 0;         // changedVertices[0..this) have their faces listed
    bool faceNormalsFresh = false;        // model 2's face normals match its positions but for
                                          // the affected faces

    void invalidate() {
        valid = false;
        changedVertices.clear();
        affectedFaces.clear();
        faceListed.clear();
        verticesWithFaces = 0;
        faceNormalsFresh = false;
    }
};

} // namespace kalvex
