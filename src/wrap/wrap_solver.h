#pragma once
// The sparse least-squares step of the non-rigid wrap: per-vertex 3x4 affine transforms X_i
// (as 4x3 blocks acting on v_i = (x, y, z, 1)), minimising
//   alphaSquared sum_edges |X_i - X_j|^2_G + sum_data |X_i v_i - u_i|^2
//   + betaSquared sum_landmarks |X_i v_i - t_k|^2.
// The normal equations have the same pattern at every step (the data term only fills the 4x4
// blocks on the diagonal), so it is analysed once, on the first solve, and factorised when the
// weights or the matched vertices change.

#include "model/model.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kalvex {

struct WrapMatch {
    int32_t vertex = 0;
    Vector3 point; // u_i
};

class WrapSystem {
public:
    // `rest`: the v_i; `edges`: vertex pairs tied by stiffness; `gamma`: G's weight of the
    // translation against the linear part.
    WrapSystem(std::vector<Vector3> rest, const std::vector<std::pair<int32_t, int32_t>>& edges,
               double gamma);
    ~WrapSystem();
    WrapSystem(const WrapSystem&) = delete;
    WrapSystem& operator=(const WrapSystem&) = delete;

    // The new positions X_i v_i; empty with `error` set when the system cannot be solved.
    std::vector<Vector3> solve(double alphaSquared, const std::vector<WrapMatch>& data,
                               const std::vector<int32_t>& landmarkVertices,
                               const std::vector<Vector3>& landmarkTargets, double betaSquared,
                               std::string& error);

    // The factorisations made so far (a solve with the matrix of the one before reuses it).
    size_t factorisations() const { return factorisations_; }

private:
    size_t factorisations_ = 0;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kalvex
