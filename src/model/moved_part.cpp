/*
 * Collects the faces and positions affected by moved vertices and recomputes just those. One flag
 * per face and position keeps the lists free of duplicates, so reset() must size the flags before
 * add() can list anything.
 */
#include "model/moved_part.h"

#include "model/mesh_preparation.h"

namespace kalvex {

void MovedPart::reset(const CModel& model) {
    faces_.clear();
    vertices_.clear();
    faceListed_.assign(model.faces.size(), 0);
    vertexListed_.assign(model.positions.size(), 0);
}

void MovedPart::add(const CModel& model, int32_t v) {
    if (v < 0 || static_cast<size_t>(v) >= model.vertexLinks.size())
        return;
    const size_t firstNewFace = faces_.size();
    for (const CornerRef& corner : model.vertexLinks[static_cast<size_t>(v)].corners) {
        const auto face = static_cast<size_t>(corner.faceIndex);
        if (face >= faceListed_.size() || faceListed_[face])
            continue;
        faceListed_[face] = 1;
        faces_.push_back(corner.faceIndex);
    }
    // Scans only faces this call listed, as earlier ones already gave their positions: if v uses
    // faces 2 and 5 and 2 was listed before, only 5 is read.
    for (size_t k = firstNewFace; k < faces_.size(); ++k)
        for (int32_t w : model.faces[static_cast<size_t>(faces_[k])].positionIndices) {
            if (w < 0 || static_cast<size_t>(w) >= vertexListed_.size() ||
                vertexListed_[static_cast<size_t>(w)])
                continue;
            vertexListed_[static_cast<size_t>(w)] = 1;
            vertices_.push_back(w);
        }
}

void MovedPart::clear() {
    // The lists say which flags are set, so they are emptied last.
    for (int32_t face : faces_)
        faceListed_[static_cast<size_t>(face)] = 0;
    for (int32_t v : vertices_)
        vertexListed_[static_cast<size_t>(v)] = 0;
    faces_.clear();
    vertices_.clear();
}

// Face normals come first because the clusters are built from them.
void refreshMovedPart(CModel& model, const MovedPart& part, bool clusters) {
    computeFaceNormals(model, part.faces());
    if (clusters)
        computeSmoothNormals(model, part.vertices());
}

} // namespace kalvex
