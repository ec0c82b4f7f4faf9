#pragma once
// CPU pre-test of the selection pass. GL_SELECT runs in software on Mesa, so every primitive
// handed to it costs; this projects the positions once with the pass's own matrices and lets the
// pass skip primitives that lie wholly on the far side of one edge of the pick region. The test is
// conservative: a primitive is skipped only when all its corners are beyond the same edge (widened
// by a margin for point size and line width), so a large face that covers the region with every
// corner outside it is still drawn.

#include "model/model.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kalvex {

// Outcode bits of a clip-space point against the widened region; 0 is inside (or unknown).
uint8_t regionOutcode(const std::array<float, 16>& clipFromModel, const Vector3& p);

class PickCulling {
public:
    // Reads the current GL projection and modelview matrices.
    explicit PickCulling(const CModel& model);
    // With given matrices (column-major, clip = projection * modelview * p); for tests and
    // benchmarks.
    PickCulling(const CModel& model, const std::array<float, 16>& clipFromModel);

    bool faceOutside(int32_t faceIndex) const { return faceCodes_[faceIndex] != 0; }
    // Both corners' positions beyond one edge; a missing position counts as beyond every edge.
    bool edgeOutside(const CModel& model, const Face& face, int32_t a, int32_t b) const;
    const std::vector<uint8_t>& vertexCodes() const { return vertexCodes_; }

private:
    void build(const CModel& model, const std::array<float, 16>& clipFromModel);
    std::vector<uint8_t> vertexCodes_;
    std::vector<uint8_t> faceCodes_;
};

} // namespace kalvex
