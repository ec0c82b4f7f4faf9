#pragma once
// The 4×4 transforms that both importers put the mesh they read through: column-major, as glTF
// and FBX store them. Internal to the import.

#include "model/model.h"

#include <array>

namespace kalvex {

using SceneMatrix = std::array<double, 16>;

inline constexpr SceneMatrix kIdentityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

SceneMatrix multiply(const SceneMatrix& a, const SceneMatrix& b);

// A double as a float, beyond the float range as an infinity (which the finite checks then
// refuse in positions) instead of the undefined result of a plain cast; NaN stays NaN.
float narrowed(double value);

// m × (x, y, z, w): w = 1 for a point, 0 for a direction.
Vector3 transformed(const SceneMatrix& m, double x, double y, double z, double w);

// The cofactor matrix of the linear part (the inverse transpose up to a positive factor, the
// length being restored by the caller); the identity for a flat or broken transform.
SceneMatrix normalMatrix(const SceneMatrix& m);

} // namespace kalvex
