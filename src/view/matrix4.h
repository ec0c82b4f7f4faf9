#pragma once
// The 4 x 4 matrix product of the camera and of pick culling, in OpenGL's column-major order.

#include <array>

namespace kalvex {

// a * b. Sums run over k in order, as the camera has always rounded them.
inline std::array<float, 16> matrixProduct(const float* a, const float* b) {
    std::array<float, 16> out{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
    return out;
}

} // namespace kalvex
