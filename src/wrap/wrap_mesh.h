#pragma once
// What the wrap reads from a mesh's faces: its edges, its connected parts and its open border.

#include "model/model.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kalvex {

// Each edge of a polygon's perimeter once, as (lower, higher) vertex index, sorted; corners out
// of range and edges from a vertex to itself take no part.
std::vector<std::pair<int32_t, int32_t>> meshEdges(const CModel& model);

// Per vertex, the index of its connected part (vertices sharing a face are connected; a vertex of
// no face is a part of its own), parts numbered in order of their first vertex.
std::vector<int32_t> connectedParts(const CModel& model, size_t& partCount);

// The vertices of the part with the most vertices (the lowest-numbered part on a tie).
std::vector<uint8_t> largestPart(const CModel& model);

// The open border: the edges that only one face uses, and their vertices.
struct MeshBorder {
    std::vector<std::pair<int32_t, int32_t>> edges; // (lower, higher), sorted
    std::vector<uint8_t> vertices;                  // per vertex: on the border

    bool hasEdge(int32_t a, int32_t b) const;
};
MeshBorder meshBorder(const CModel& model);

} // namespace kalvex
