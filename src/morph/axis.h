#pragma once
// The axes that mirroring and splitting work across.

#include "model/model.h"

namespace kalvex {

enum class Axis { X = 0, Y = 1, Z = 2 };

// The coordinate of `p` along `axis`.
inline float& coordinate(Vector3& p, Axis axis) {
    return axis == Axis::X ? p.x : axis == Axis::Y ? p.y : p.z;
}
inline float coordinate(const Vector3& p, Axis axis) {
    return axis == Axis::X ? p.x : axis == Axis::Y ? p.y : p.z;
}

} // namespace kalvex
