/*
 * Divides each indexed displacement into a left and a right share by a smooth weight along one
 * axis. splitMorphTarget turns the falloff into a band width from the source's box, asks
 * splitWeight about each vertex, and forms the shares in whole millionths. addEntry then drops
 * zero shares, so a vertex can end up in one part, both or neither.
 */
#include "morph/split.h"

#include "model/mesh_preparation.h"

#include <algorithm>
#include <cmath>

namespace kalvex {
namespace {

// A value in millionths, as the writer's "%f" gives it: a float times 1e6 is exact in double,
// and nearbyint rounds ties to even as the C library's formatting of the exact value does.
double micro(double value) {
    return std::nearbyint(value * 1e6);
}

float fromMicro(double millionths) {
    return static_cast<float>(millionths / 1e6);
}

void addEntry(MorphTarget& part, int32_t index, const Vector3& vertex, const Vector3& delta) {
    // The arrays grow together or not at all, which keeps them equally long.
    if (delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f)
        return;
    part.indices.push_back(index);
    part.vertices.push_back(vertex);
    part.deltas.push_back(delta);
}

MorphTarget emptyPart(const MorphTarget& record, const char* suffix) {
    MorphTarget part;
    part.name = record.name + suffix;
    part.source = record.source;
    part.target = record.target;
    part.basept = record.basept;
    return part;
}

} // namespace

double splitWeight(double c, double bandWidth) {
    // The negated test also catches NaN, and it keeps zero out of the division below.
    if (!(bandWidth > 0.0))
        return c > 0.0 ? 1.0 : c == 0.0 ? 0.5 : 0.0;
    if (std::isinf(bandWidth)) // the limit of an ever wider band
        return 0.5;
    // The band is centred on coordinate 0, not on the box. Width 2 and c = 0.5 give t = 0.75 and a
    // weight of 0.84375.
    const double t = std::clamp((c + bandWidth / 2.0) / bandWidth, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

SplitResult splitMorphTarget(const CModel& source, const MorphTarget& record, Axis axis,
                             float falloff) {
    Vector3 min, max;
    getBounds(source, min, max);
    const double size = static_cast<double>(coordinate(max, axis)) - coordinate(min, axis);
    const double bandWidth = static_cast<double>(falloff) * size;

    SplitResult result{emptyPart(record, "_L"), emptyPart(record, "_R")};
    const size_t n = source.positions.size();
    const size_t entries = std::min(record.indices.size(), record.deltas.size());
    for (size_t m = 0; m < entries; ++m) {
        const int32_t v = record.indices[m];
        if (v < 0 || static_cast<size_t>(v) >= n)
            continue;
        Vector3 vertex = source.positions[static_cast<size_t>(v)];
        const double w = splitWeight(coordinate(vertex, axis), bandWidth);
        const Vector3& d = record.deltas[m];
        Vector3 left, right;
        for (Axis a : {Axis::X, Axis::Y, Axis::Z}) {
            // Subtracting whole numbers keeps the sum exact. For d = 0.0000014 and w = 0.5, whole
            // is 1, part is 1 and the right share 0; rounding both halves separately would give 1
            // + 1 = 2.
            const double whole = micro(coordinate(d, a));
            const double part = micro(w * coordinate(d, a));
            coordinate(left, a) = fromMicro(part) + 0.0f; // + 0 turns -0 into 0
            coordinate(right, a) = fromMicro(whole - part) + 0.0f;
        }
        addEntry(result.left, v, vertex, left);
        addEntry(result.right, v, vertex, right);
    }
    updateMaxDelta(result.left);
    updateMaxDelta(result.right);
    return result;
}

} // namespace kalvex
