#include "model/polygon_triangulation.h"

#include <algorithm>
#include <cmath>

namespace kalvex {
namespace {

void appendFan(size_t count, std::vector<int32_t>& out) {
    for (size_t k = 1; k + 1 < count; ++k)
        out.insert(out.end(), {0, static_cast<int32_t>(k), static_cast<int32_t>(k + 1)});
}

// Beyond this many corners a concave polygon is left as the fan: clipping costs the square of
// the corner count.
constexpr size_t kLargestClipped = 1024;
// Up to this many corners each cut takes the best-shaped ear; beyond, the first.
constexpr size_t kLargestChosen = 64;

// Twice the signed area of the 2D triangle abc.
double orientation(double au, double av, double bu, double bv, double cu, double cv) {
    return (bu - au) * (cv - av) - (bv - av) * (cu - au);
}

} // namespace

void PolygonTriangulator::triangulate(const Vector3* corners, size_t count,
                                      std::vector<int32_t>& out) {
    if (count < 3)
        return;
    if (count == 3 || !earClip(corners, count, out))
        appendFan(count, out);
}

void PolygonTriangulator::triangulateFace(const CModel& model, const Face& face,
                                          std::vector<int32_t>& out) {
    const auto& indices = face.positionIndices;
    if (indices.size() <= 3) {
        appendFan(indices.size(), out);
        return;
    }
    positions_.clear();
    for (const int32_t v : indices) {
        if (v < 0 || static_cast<size_t>(v) >= model.positions.size()) {
            appendFan(indices.size(), out);
            return;
        }
        positions_.push_back(model.positions[static_cast<size_t>(v)]);
    }
    triangulate(positions_.data(), positions_.size(), out);
}

// How far corner b lies on the inner side of the line from a to c (negative: reflex).
double PolygonTriangulator::turn(int32_t a, int32_t b, int32_t c) const {
    const double chord = std::hypot(u_[c] - u_[a], v_[c] - v_[a]);
    const double doubled = orientation(u_[a], v_[a], u_[b], v_[b], u_[c], v_[c]);
    return chord > 0 ? doubled / chord : 0;
}

// False (nothing appended) when the fan is the answer: no Newell normal, or a polygon that is
// convex seen along it.
bool PolygonTriangulator::earClip(const Vector3* corners, size_t count, std::vector<int32_t>& out) {
    double nx = 0, ny = 0, nz = 0;
    for (size_t k = 0; k < count; ++k) {
        const Vector3& p = corners[k];
        const Vector3& q = corners[(k + 1) % count];
        nx += (static_cast<double>(p.y) - q.y) * (static_cast<double>(p.z) + q.z);
        ny += (static_cast<double>(p.z) - q.z) * (static_cast<double>(p.x) + q.x);
        nz += (static_cast<double>(p.x) - q.x) * (static_cast<double>(p.y) + q.y);
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    if (!std::isfinite(ax + ay + az) || ax + ay + az == 0)
        return false;
    // The plane's coordinates: the two axes other than the normal's largest, ordered so that the
    // polygon winds counter-clockwise in them.
    u_.resize(count);
    v_.resize(count);
    const int drop = az >= ax && az >= ay ? 2 : ay >= ax ? 1 : 0;
    const double sign = (drop == 2 ? nz : drop == 1 ? ny : nx) > 0 ? 1.0 : -1.0;
    for (size_t k = 0; k < count; ++k) {
        const double x = corners[k].x, y = corners[k].y, z = corners[k].z;
        u_[k] = drop == 0 ? y : drop == 1 ? z : x;
        v_[k] = sign * (drop == 0 ? z : drop == 1 ? x : y);
    }
    // Convex: no corner lies beyond the rounding of float coordinates (a millionth of the
    // polygon's size or distance from the origin) on the outer side of its neighbours' chord; a
    // straight corner is convex.
    double size = 0;
    for (size_t k = 0; k < count; ++k)
        size = std::max({size, std::fabs(u_[k] - u_[0]) + std::fabs(v_[k] - v_[0]),
                         std::fabs(u_[k]), std::fabs(v_[k])});
    reflex_.clear();
    for (size_t k = 0; k < count; ++k)
        if (turn(static_cast<int32_t>((k + count - 1) % count), static_cast<int32_t>(k),
                 static_cast<int32_t>((k + 1) % count)) < -1e-6 * size)
            reflex_.push_back(static_cast<int32_t>(k));
    if (reflex_.empty() || count > kLargestClipped)
        return false;

    previous_.resize(count);
    next_.resize(count);
    for (size_t k = 0; k < count; ++k) {
        previous_[k] = static_cast<int32_t>((k + count - 1) % count);
        next_[k] = static_cast<int32_t>((k + 1) % count);
    }
    // Corner i is an ear when it turns counter-clockwise and no reflex corner lies in or on its
    // triangle (only a reflex corner can; corners at the triangle's own positions, a polygon
    // touching itself, do not count).
    auto isEar = [&](int32_t i) {
        const int32_t a = previous_[i], c = next_[i];
        const double au = u_[a], av = v_[a], bu = u_[i], bv = v_[i], cu = u_[c], cv = v_[c];
        if (!(orientation(au, av, bu, bv, cu, cv) > 0))
            return false;
        for (const int32_t r : reflex_) {
            const double ru = u_[r], rv = v_[r];
            if (r == a || r == i || r == c || (ru == au && rv == av) || (ru == bu && rv == bv) ||
                (ru == cu && rv == cv))
                continue;
            if (orientation(au, av, bu, bv, ru, rv) >= 0 &&
                orientation(bu, bv, cu, cv, ru, rv) >= 0 &&
                orientation(cu, cv, au, av, ru, rv) >= 0)
                return false;
        }
        return true;
    };
    // The ear of the best-shaped triangle (its area over its squared edges), the first from the
    // cursor on a tie: slivers interpolate worst. A large polygon takes the first ear instead.
    auto shape = [&](int32_t i) {
        const int32_t a = previous_[i], c = next_[i];
        const double area = orientation(u_[a], v_[a], u_[i], v_[i], u_[c], v_[c]);
        auto squared = [&](int32_t p, int32_t q) {
            return (u_[q] - u_[p]) * (u_[q] - u_[p]) + (v_[q] - v_[p]) * (v_[q] - v_[p]);
        };
        return area / (squared(a, i) + squared(i, c) + squared(c, a));
    };
    const bool choose = count <= kLargestChosen;
    int32_t cursor = 1;
    for (size_t remaining = count; remaining > 3; --remaining) {
        int32_t ear = -1;
        double best = 0;
        int32_t at = cursor;
        for (size_t tried = 0; tried < remaining; ++tried, at = next_[at]) {
            if (!isEar(at))
                continue;
            if (!choose) {
                ear = at;
                break;
            }
            if (const double quality = shape(at); ear < 0 || quality > best) {
                ear = at;
                best = quality;
            }
        }
        if (ear < 0) {
            // No ear: the rest crosses itself in the plane and has no cut inside it; the fan
            // of what remains ends the search.
            for (int32_t k = next_[cursor]; next_[k] != cursor; k = next_[k])
                out.insert(out.end(), {cursor, k, next_[k]});
            return true;
        }
        out.insert(out.end(), {previous_[ear], ear, next_[ear]});
        next_[previous_[ear]] = next_[ear];
        previous_[next_[ear]] = previous_[ear];
        cursor = next_[ear];
        // The clipped corner leaves the reflex list, and so do neighbours that turned convex.
        std::erase_if(reflex_, [&](int32_t r) {
            return r == ear || ((r == cursor || r == previous_[cursor]) &&
                                orientation(u_[previous_[r]], v_[previous_[r]], u_[r], v_[r],
                                            u_[next_[r]], v_[next_[r]]) > 0);
        });
    }
    out.insert(out.end(), {previous_[cursor], cursor, next_[cursor]});
    return true;
}

} // namespace kalvex
