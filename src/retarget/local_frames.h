#pragma once
// The local frames of a retarget: for a vertex i of two meshes of the same topology, the rotation
// R_i that best maps (least squares, no scale, about their centroids) the source positions of
// i's neighbourhood onto the same vertices of the target, and s_i, the ratio of the two
// neighbourhoods' RMS sizes (target over source). The neighbourhood is every source vertex within
// `radius` of vertex i (Euclidean, source positions) and at least i's one-ring.
//
// Where the neighbourhood does not fix a rotation (fewer than three vertices, all on one line, a
// non-finite position), the frame is that of the whole mesh (its finite vertices), and the
// identity where that is undetermined too.
//
// The frame also holds the neighbourhood's linear map A_i: the least-squares map of the source's
// positions about their centroid onto the target's, drawn lightly toward s_i R_i (ridge
// regression) so that a flat neighbourhood, which fixes no map across itself, takes s_i R_i's
// there. It follows a neighbourhood stretched more one way than another, which s_i R_i cannot;
// on a target turned, moved and scaled uniformly it is s_i R_i.

#include "model/model.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kalvex {

struct LocalFrame {
    std::array<double, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1}; // row-major
    double scale = 1.0;
    std::array<double, 9> linear{1, 0, 0, 0, 1, 0, 0, 0, 1}; // A, row-major
};

// A move longer than this many radii crosses a part of the map that the frame at its start does
// not describe: there the frame where it ends is taken too.
constexpr double kFarMove = 0.25;

// Applies the frame to a displacement: R d, or A d with `withScale`.
Vector3 turned(const LocalFrame& frame, const Vector3& d, bool withScale);

// The frames of one pair of meshes with the same vertex count: the source's rings and a grid of
// its positions are built once; the queries may run on several threads at once. `radius` is a
// distance (not a factor); 0 (or not finite) takes the one-rings only; a radius of the source
// box's diagonal or more gives every vertex the whole mesh's frame.
class LocalFrames {
public:
    LocalFrames(const CModel& source, const CModel& target, float radius);
    ~LocalFrames();
    LocalFrames(const LocalFrames&) = delete;
    LocalFrames& operator=(const LocalFrames&) = delete;

    // The frame of one vertex (a valid index).
    LocalFrame at(int32_t vertex) const;
    // The frame of the ball about any point of the source's space, or vertex's frame where that
    // ball holds too few vertices to fix one.
    LocalFrame atPoint(const Vector3& point, int32_t vertex) const;
    // Whether a move of that length stays within kFarMove radii (always without balls).
    bool nearerThanBall(double distance) const;
    // The frames of `vertices` (valid indices), in their order, on several threads.
    std::vector<LocalFrame> at(const std::vector<int32_t>& vertices) const;
    // The frame of the whole mesh (every finite vertex).
    const LocalFrame& whole() const { return whole_; }

private:
    struct Search;
    const CModel& source_;
    const CModel& target_;
    std::unique_ptr<Search> search_;
    LocalFrame whole_;
};

} // namespace kalvex
