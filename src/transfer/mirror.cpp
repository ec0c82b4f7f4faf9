/*
 * Builds the mirror image of a morph target in two stages. mirrorMatch decides from the mesh alone
 * where each vertex takes its displacement from: a vertex near its reflection, or else a point on
 * the surface. mirrorMorphTarget then spreads the record over the vertices, reads it through that
 * match, reflects what it finds and keeps the non-zero results. The match carries its counts and
 * error into each result, and the axis given to the second stage must be the one the match was
 * made with. Naming the result is separate text work.
 */
#include "transfer/mirror.h"

#include "morph/position_map.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace kalvex {
namespace {

// Negation is exact, so reflecting twice gives the value back; -0 becomes 0 so that a
// displacement of zero is written as such.
Vector3 reflected(Vector3 p, Axis axis) {
    float& c = coordinate(p, axis);
    c = c == 0.0f ? 0.0f : -c;
    return p;
}

bool isZero(const Vector3& d) {
    return d.x == 0.0f && d.y == 0.0f && d.z == 0.0f;
}

bool isDelimiter(char c) {
    return c == '_' || c == '.' || c == '-' || c == ' ';
}

bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}

struct Marker {
    std::string_view from;
    std::string_view to;
};

// Longer markers first, so that "Left" is not taken for a token "L".
constexpr std::array<Marker, 6> kTokenMarkers = {{{"Left", "Right"},
                                                  {"Right", "Left"},
                                                  {"left", "right"},
                                                  {"right", "left"},
                                                  {"L", "R"},
                                                  {"R", "L"}}};
constexpr std::array<Marker, 2> kKanjiMarkers = {{{"左", "右"}, {"右", "左"}}};

struct Found {
    size_t at = std::string::npos;
    const Marker* marker = nullptr;
    void consider(size_t position, const Marker& m) {
        // The rightmost marker wins, whichever list it came from: in "L_brow_R" the R at 7 beats
        // the L at 0, and the name becomes "L_brow_L".
        if (at == std::string::npos || position > at) {
            at = position;
            marker = &m;
        }
    }
};

bool wholeToken(const std::string& name, size_t at, size_t length) {
    // Testing for the start first keeps name[at - 1] from being read when at is 0.
    const bool before = at == 0 || isDelimiter(name[at - 1]);
    const bool after = at + length == name.size() || isDelimiter(name[at + length]);
    return before && after;
}

} // namespace

MirrorMatch mirrorMatch(const CModel& source, const MirrorOptions& options) {
    const std::vector<Vector3>& positions = source.positions;
    const size_t n = positions.size();
    const Axis axis = options.axis;
    MirrorMatch match;
    std::vector<Vector3> reflections(n);
    for (size_t v = 0; v < n; ++v)
        reflections[v] = reflected(positions[v], axis);
    match.partner =
        nearestPositions(positions, reflections, matchTolerance(source, options.distanceFactor));
    match.partners = static_cast<size_t>(std::count_if(match.partner.begin(), match.partner.end(),
                                                       [](int32_t p) { return p >= 0; }));
    match.surface.assign(n, SurfacePoint{});
    // A fully paired mesh stops here and is spared the normals, the triangles and the search tree.
    if (match.partners == n)
        return match;

    // The vertices without a partner look for their reflection on the surface, with their
    // reflected normals.
    std::vector<Vector3> points, normals;
    std::vector<size_t> asked;
    const std::vector<Vector3> vertexNormal = vertexNormals(source);
    for (size_t v = 0; v < n; ++v)
        if (match.partner[v] < 0) {
            asked.push_back(v);
            points.push_back(reflections[v]);
            normals.push_back(reflected(vertexNormal[v], axis));
        }
    const SourceTriangles triangles = sourceTriangles(source);
    SurfaceSearch search(source, triangles);
    if (!search.error().empty()) {
        match.error = search.error();
        // The partners found so far stay in the match, but with error set mirrorMorphTarget
        // returns a record without entries.
        return match;
    }
    SurfaceQuery query;
    query.maxDistance = matchTolerance(source, options.maxDistanceFactor);
    query.minCosine = minCosineFor(kDefaultMaxAngle);
    query.angleReach = matchTolerance(source, kAngleReachFactor);
    std::vector<SurfacePoint> found;
    search.closestPoints(points, normals, query, {}, found);
    // found runs parallel to asked, so entry a belongs to vertex asked[a], not to vertex a.
    for (size_t a = 0; a < asked.size(); ++a) {
        match.surface[asked[a]] = found[a];
        ++(found[a].reached() ? match.bySurface : match.none);
    }
    return match;
}

MirrorResult mirrorMorphTarget(const CModel& source, const MirrorMatch& match,
                               const MorphTarget& record, Axis axis) {
    const std::vector<Vector3>& positions = source.positions;
    const size_t n = positions.size();
    MirrorResult result;
    MorphTarget& out = result.record;
    out.name = mirroredName(record.name);
    out.source = record.source;
    out.target = record.target;
    out.basept = record.basept;
    result.partners = match.partners;
    result.bySurface = match.bySurface;
    result.withoutPartner = match.none;
    result.error = match.error;
    // A match made for another vertex count cannot be indexed by this mesh, so the record stays
    // without entries; its name, source, target and basept are already set.
    if (!match.error.empty() || match.partner.size() != n)
        return result;
    // The record's displacement per source vertex; repeated indices add up, as application
    // adds every entry.
    std::vector<Vector3> displacement(n);
    // The shorter of the two arrays bounds the loop, so an index without a delta is passed over.
    const size_t entries = std::min(record.indices.size(), record.deltas.size());
    for (size_t m = 0; m < entries; ++m) {
        const int32_t v = record.indices[m];
        if (v < 0 || static_cast<size_t>(v) >= n)
            continue;
        Vector3& d = displacement[static_cast<size_t>(v)];
        d.x += record.deltas[m].x;
        d.y += record.deltas[m].y;
        d.z += record.deltas[m].z;
    }
    for (size_t v = 0; v < n; ++v) {
        Vector3 taken;
        if (match.partner[v] >= 0)
            taken = displacement[static_cast<size_t>(match.partner[v])];
        else if (match.surface[v].reached())
            taken = blendAt(match.surface[v], displacement);
        else
            continue;
        // With axis X, if vertex 0's partner moves by (0.5, 0.25, 0), vertex 0 gets (-0.5, 0.25,
        // 0): only the component across the plane changes sign.
        const Vector3 d = reflected(taken, axis);
        if (isZero(d))
            continue;
        // The three arrays grow together, so the same position in each describes the same vertex.
        out.indices.push_back(static_cast<int32_t>(v));
        out.vertices.push_back(reflected(reflected(positions[v], axis), axis)); // -0 as 0
        out.deltas.push_back(d);
    }
    updateMaxDelta(out);
    return result;
}

MirrorResult mirrorMorphTarget(const CModel& source, const MorphTarget& record,
                               const MirrorOptions& options) {
    return mirrorMorphTarget(source, mirrorMatch(source, options), record, options.axis);
}

MirrorResult mirrorMorphTarget(const CModel& source, const MorphTarget& record, Axis axis,
                               float distanceFactor) {
    // maxDistanceFactor keeps its default here, so this form still searches the surface for
    // vertices without a partner.
    MirrorOptions options;
    options.axis = axis;
    options.distanceFactor = distanceFactor;
    return mirrorMorphTarget(source, record, options);
}

std::string mirrorCountsLine(const MirrorResult& result) {
    return "Mirror partners: " + std::to_string(result.partners) +
           ", by surface: " + std::to_string(result.bySurface) +
           ", none: " + std::to_string(result.withoutPartner);
}

std::string mirroredName(const std::string& name) {
    Found last;
    for (const Marker& m : kTokenMarkers) {
        for (size_t at = name.find(m.from); at != std::string::npos; at = name.find(m.from, at + 1))
            if (wholeToken(name, at, m.from.size()))
                last.consider(at, m);
    }
    // "blinkLeft": a capitalised side at the very end, after a lower-case letter.
    for (size_t k = 0; k < 2; ++k) {
        // The first two entries of kTokenMarkers are the capitalised words, so this loop depends
        // on their order there.
        const Marker& m = kTokenMarkers[k];
        const size_t length = m.from.size();
        // The strict size test leaves a character before the marker for isLower to read, so a bare
        // "Left" is handled by the token loop alone. "blinkLeft" matches at 5 and becomes
        // "blinkRight".
        if (name.size() > length && name.compare(name.size() - length, length, m.from) == 0 &&
            isLower(name[name.size() - length - 1]))
            last.consider(name.size() - length, m);
    }
    // These need no delimiter around them; rfind gives the last occurrence, which still has to lie
    // to the right of the earlier finds to be taken.
    for (const Marker& m : kKanjiMarkers)
        if (size_t at = name.rfind(m.from); at != std::string::npos)
            last.consider(at, m);
    if (!last.marker)
        return name + "_mirror";
    std::string out = name;
    out.replace(last.at, last.marker->from.size(), last.marker->to);
    return out;
}

} // namespace kalvex
