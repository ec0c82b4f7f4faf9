#pragma once
// How a polygon becomes triangles, the same wherever one is needed (the transfer's surface, the
// glTF export, the view). A polygon that is convex seen along its Newell normal is the fan from
// its corner 0, as GL draws a polygon; a concave one is cut by ear clipping in the plane of its
// Newell normal, so that its triangles cover it exactly; one without a Newell normal (no area,
// a non-finite corner) stays the fan, as does a concave one of more than 1024 corners (clipping
// costs the square of the corner count); a polygon crossing itself ends as the fan of the corners
// left when no ear remains. Either way a polygon of n >= 3 corners gives n - 2
// triangles, each in the polygon's own winding.

#include "model/model.h"

#include <cstdint>
#include <vector>

namespace kalvex {

// Holds the scratch tables between polygons; one per thread.
class PolygonTriangulator {
public:
    // Appends the triangles as triples of corner slots (0 ... count - 1) to `out`; nothing below
    // three corners.
    void triangulate(const Vector3* corners, size_t count, std::vector<int32_t>& out);
    // The same for a face of `model`, by its position indices; a face with a corner outside the
    // positions is the fan.
    void triangulateFace(const CModel& model, const Face& face, std::vector<int32_t>& out);

private:
    bool earClip(const Vector3* corners, size_t count, std::vector<int32_t>& out);
    double turn(int32_t a, int32_t b, int32_t c) const;

    std::vector<Vector3> positions_;
    std::vector<double> u_, v_;
    std::vector<int32_t> previous_, next_;
    std::vector<int32_t> reflex_;
};

} // namespace kalvex
