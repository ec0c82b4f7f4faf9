/*
 * Double-precision arithmetic on column-major 4x4 scene matrices: chaining them, applying them to
 * vectors with a float result, and deriving the matrix that normals need.
 */
#include "exchange/detail/scene_transform.h"

#include <cmath>
#include <limits>

namespace kalvex {

// The product applies b first, then a. `out` must start at zero because the loop accumulates.
SceneMatrix multiply(const SceneMatrix& a, const SceneMatrix& b) {
    SceneMatrix out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return out;
}

// Casting a double beyond float's range is undefined, so 1e39 becomes infinity explicitly; NaN
// fails both comparisons and passes through.
float narrowed(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::infinity();
    if (value < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// w scales the translation column: 1 for points, 0 for directions.
Vector3 transformed(const SceneMatrix& m, double x, double y, double z, double w) {
    return {narrowed(m[0] * x + m[4] * y + m[8] * z + m[12] * w),
            narrowed(m[1] * x + m[5] * y + m[9] * z + m[13] * w),
            narrowed(m[2] * x + m[6] * y + m[10] * z + m[14] * w)};
}

// The cofactors equal det times the inverse transpose, so results still need normalising. Scale
// (2,1,1) gives the diagonal (1,2,2).
SceneMatrix normalMatrix(const SceneMatrix& m) {
    const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6],
                 i = m[10];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // The negated comparison also catches a NaN determinant.
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det))
        return kIdentityMatrix;
    SceneMatrix n = kIdentityMatrix;
    n[0] = e * i - f * h;
    n[4] = -(d * i - f * g);
    n[8] = d * h - e * g;
    n[1] = -(b * i - c * h);
    n[5] = a * i - c * g;
    n[9] = -(a * h - b * g);
    n[2] = b * f - c * e;
    n[6] = -(a * f - c * d);
    n[10] = a * e - b * d;
    // Undoes det's sign: mirror (-1,1,1) has cofactors (1,-1,-1), which become (-1,1,1).
    if (det < 0)
        for (size_t k = 0; k < 11; ++k)
            n[k] = -n[k];
    return n;
}

} // namespace kalvex
