#pragma once
// Deformation transfer between two meshes of the same topology, with the source's deformation
// taken into the target's frame.
//
// Every face is cut into triangles as the model core cuts the source's (polygon_triangulation.h).
// For triangle t, V0 and V1 are the source's edge matrices before and after the record ([e1 e2 n],
// n the unit normal scaled by the square root of |e1 x e2|), Q = V1 V0^-1, and A0 the map from the
// source's space to the target's at the triangle: the mean of its corners' neighbourhood maps
// (local_frames.h), or the rotation of the polar decomposition of W0 V0^-1 (W0 the target's edge
// matrix) where that mean is singular. A1 is A0, or, for a triangle with corners the record carries
// further than kFarMove radii, the mean with those corners' maps replaced by those of the balls
// where they end. The target's wanted edges are A1 Q A0^-1
// times its own: the source's deformation seen through the target's map, which also follows a
// target stretched more one way than another (a rotation alone carries the stretch into the
// move) and one whose map changes along a long move. The new positions x minimise, over the
// target's triangles, area x |(E(x) - wanted) M|^2, E(x) the two edges of x and M M^T the inverse
// of the target edges' Gram matrix (the triangle's gradient in its own metric, so the result does
// not depend on which corner comes first). It is exact when the target is the source turned, moved
// or scaled uniformly.
//
// Only the vertices the record moves and those sharing a triangle with them are free; the others
// stay where the target has them. A free vertex without a sound triangle, and every vertex of a
// part joined by sound triangles that is free entirely, is also held lightly to an anchor (the
// caller's: the local frames' result), which fixes what the gradients leave open (the part's
// place).

#include "model/model.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalvex {

class LocalFrames;

class GradientTransfer {
public:
    // `source` and `target` have the same vertex count and faces; both must outlive this.
    // `moved` marks the vertices some record moves: the triangles near them get their source
    // frame and target map (from `frames`, which must outlive this too), prepared on several
    // threads; a record that moves another vertex is not supported.
    GradientTransfer(const CModel& source, const CModel& target, const std::vector<uint8_t>& moved,
                     const LocalFrames& frames);

    // The anchors' displacements of the given target vertices, in their order.
    using Anchors = std::function<std::vector<Vector3>(const std::vector<int32_t>& vertices)>;

    // The new displacement of every target vertex for the source displacements `d` (one per
    // vertex, 0 where the record keeps none). Single-threaded; several may run at once. Throws
    // std::runtime_error when the system cannot be solved (it is positive definite by build).
    std::vector<Vector3> transfer(const std::vector<Vector3>& d, const Anchors& anchors) const;

private:
    struct Triangle {
        std::array<int32_t, 3> corners{};
        int32_t frame = -1; // in frames_, or -1: no record reaches it
    };
    struct TriangleFrame {
        bool sound = false;                 // both triangles have an area
        std::array<double, 9> v0inverse{};  // row-major
        std::array<double, 9> map{};        // A0, row-major
        std::array<double, 9> mapInverse{}; // A0^-1, row-major
        std::array<double, 6> edges{};      // the target's e1, e2
        std::array<double, 3> metric{};     // (W^T W)^-1: a, b, c of [[a b] [b c]]
        double area = 0;                    // the target's
    };

    bool sound(const Triangle& t) const {
        return t.frame >= 0 && frames_[static_cast<size_t>(t.frame)].sound;
    }
    template <class Visit> void forTriangles(int32_t vertex, const Visit& visit) const {
        const auto v = static_cast<size_t>(vertex);
        for (size_t k = trianglesBegin_[v]; k < trianglesBegin_[v + 1]; ++k)
            visit(triangles_[static_cast<size_t>(trianglesOf_[k])]);
    }

    const CModel& source_;
    const CModel& target_;
    const LocalFrames& localFrames_;
    std::vector<Triangle> triangles_;
    std::vector<TriangleFrame> frames_;
    std::vector<size_t> trianglesBegin_; // CSR: the triangles of each vertex
    std::vector<int32_t> trianglesOf_;
    std::vector<int32_t> mapSlot_;                  // per vertex: in vertexMaps_, or -1
    std::vector<std::array<double, 9>> vertexMaps_; // the corners' neighbourhood maps
    std::vector<int32_t> part_; // connected part of each vertex (over the sound triangles)
    std::vector<size_t> partSize_;
};

} // namespace kalvex
