#pragma once
// What a move of some positions makes stale in the derived tables: the normal of every face that
// uses a moved position, and the smoothing clusters of every position on such a face. An unmoved
// neighbour is listed too, as its clusters are built from the normals of the faces it shares
// with a moved position. The lists grow as positions are added, each face and position once.

#include "model/model.h"

#include <cstdint>
#include <vector>

namespace kalvex {

class MovedPart {
public:
    // Empty, and sized for `model`'s tables.
    void reset(const CModel& model);
    bool fits(const CModel& model) const {
        return faceListed_.size() == model.faces.size() &&
               vertexListed_.size() == model.positions.size();
    }
    // Lists the faces that use position v (by its link) and the positions of those faces.
    void add(const CModel& model, int32_t v);
    // Empty again, in time proportional to what was listed; still sized for the same model.
    void clear();

    const std::vector<int32_t>& faces() const { return faces_; }
    const std::vector<int32_t>& vertices() const { return vertices_; }
    bool hasVertex(int32_t v) const {
        return v >= 0 && static_cast<size_t>(v) < vertexListed_.size() &&
               vertexListed_[static_cast<size_t>(v)] != 0;
    }

private:
    std::vector<uint8_t> faceListed_;
    std::vector<uint8_t> vertexListed_;
    std::vector<int32_t> faces_;
    std::vector<int32_t> vertices_;
};

// Recomputes what the part lists: its faces' normals and, when `clusters` is set, its
// positions' smoothing clusters. The model's other derived tables must match its positions.
void refreshMovedPart(CModel& model, const MovedPart& part, bool clusters);

} // namespace kalvex
