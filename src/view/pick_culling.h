#pragma once
// CPU pre-test of the selection pass. GL_SELECT runs in software on Mesa, so every primitive
// handed to it costs; this finds, with the pass's own matrices, the primitives that can reach the
// pick region and lets the pass skip the rest. The test is conservative: a primitive is skipped
// only when all its corners lie beyond the same edge of the region (widened for point size and
// line width), so a large face that covers the region with every corner outside it is kept.

#include "model/model.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kalvex {

// A face that may reach the pick region, with the names it is drawn under.
struct CandidateFace {
    uint32_t group = 0;
    uint32_t position = 0; // in the group's faceIndices
    int32_t faceIndex = 0;
    // May reach the region as a filled face, not only through its edges and points.
    bool faceRegion = true;
};

// Runs of this many faces (in drawing order) share one bounding box.
inline constexpr size_t kPickChunkFaces = 64;

// The faces of a model in drawing order with their corners' position indices and a model-space
// box per run of faces, so that a pick reads a few boxes instead of every face record. Built from
// the faces, groups and positions; the viewer keeps one per slot and drops it with the display
// lists. Moved positions and changed table sizes are noticed on use.
struct PickTopology {
    size_t faceCount = 0;
    size_t groupCount = 0;
    uint64_t positionsDigest = 0;
    std::vector<CandidateFace> faces;
    std::vector<uint32_t> cornerStart;              // faces.size() + 1 offsets into corners
    std::vector<int32_t> corners;                   // existing positions only
    std::vector<std::array<Vector3, 2>> chunkBoxes; // min, max of each run's corners
};

PickTopology buildPickTopology(const CModel& model);
// The tables still have the sizes and the positions the values they were packed from.
bool topologyMatches(const PickTopology& topology, const CModel& model);
// A digest of every position's coordinates in order.
uint64_t positionsDigest(const std::vector<Vector3>& positions);

class PickCulling {
public:
    // Reads the current GL projection and modelview matrices.
    PickCulling(const CModel& model, const PickTopology& topology);
    // With given matrices (column-major, clip = projection * modelview * p); for tests and
    // benchmarks.
    PickCulling(const CModel& model, const PickTopology& topology,
                const std::array<float, 16>& clipFromModel);

    // False when a candidate no longer agrees with the model: the topology is stale.
    bool consistent() const { return consistent_; }
    // The faces not wholly beyond one edge, in drawing order (group by group).
    const std::vector<CandidateFace>& candidates() const { return candidates_; }
    // Every corner of the face beyond one edge of the region of edges and points, or of filled
    // faces; a face without existing corners counts as outside.
    bool faceOutside(const CModel& model, const Face& face) const;
    bool faceOutsideFaceRegion(const CModel& model, const Face& face) const;
    // Both corners' positions beyond one edge; a missing position counts as beyond every edge.
    bool edgeOutside(const CModel& model, const Face& face, int32_t a, int32_t b) const;
    // Words enough for every hit record that the candidates can give in one pass of these kinds.
    size_t selectBufferBound(const CModel& model, bool faces, bool edges, bool points) const;

private:
    void build(const CModel& model, const PickTopology& topology);
    uint8_t faceCode(const CModel& model, const Face& face) const;
    std::array<float, 16> clipFromModel_{};
    std::vector<CandidateFace> candidates_;
    bool consistent_ = true;
};

} // namespace kalvex
