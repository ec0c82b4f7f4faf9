/*
 * Reads a mesh's connectivity from its face lists alone, afresh on each call. Perimeter edges are
 * gathered with their repeats and sorted, so equal edges lie side by side: dropping the repeats
 * gives the edge list, and counting them gives the open border. Connected parts come from a
 * union-find over the corners of each face, and the largest part is picked from that numbering.
 */
#include "wrap/wrap_mesh.h"

#include <algorithm>
#include <numeric>

namespace kalvex {
namespace {

// Every perimeter edge of every face, as (lower, higher), with repeats.
std::vector<std::pair<int32_t, int32_t>> perimeterEdges(const CModel& model) {
    const auto count = static_cast<int64_t>(model.positions.size());
    auto inRange = [&](int32_t v) {
        return v >= 0 && v < count;
    };
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (const Face& face : model.faces) {
        const auto& c = face.positionIndices;
        if (c.size() < 2)
            continue;
        // The modulo closes the polygon. A face of two corners gives its edge twice, so on its own
        // it makes no border edge.
        for (size_t k = 0; k < c.size(); ++k) {
            const int32_t a = c[k], b = c[(k + 1) % c.size()];
            if (a != b && inRange(a) && inRange(b))
                edges.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    // Both the removal of repeats and the counting of runs need equal edges to be neighbours.
    std::sort(edges.begin(), edges.end());
    return edges;
}

int32_t root(std::vector<int32_t>& parent, int32_t v) {
    while (parent[static_cast<size_t>(v)] != v) {
        auto& p = parent[static_cast<size_t>(v)];
        p = parent[static_cast<size_t>(p)]; // path halving
        v = p;
    }
    return v;
}

} // namespace

std::vector<std::pair<int32_t, int32_t>> meshEdges(const CModel& model) {
    auto edges = perimeterEdges(model);
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

std::vector<int32_t> connectedParts(const CModel& model, size_t& partCount) {
    const size_t count = model.positions.size();
    std::vector<int32_t> parent(count);
    std::iota(parent.begin(), parent.end(), 0);
    for (const Face& face : model.faces) {
        int32_t first = -1;
        for (int32_t v : face.positionIndices) {
            if (v < 0 || static_cast<size_t>(v) >= count)
                continue;
            if (first < 0) {
                first = root(parent, v);
                continue;
            }
            const int32_t r = root(parent, v);
            // The lower root wins, so a part's root is its lowest vertex. Corners 5, 2, 7 of a
            // first face link 5 to 2, then 7 to 2.
            if (r != first)
                parent[static_cast<size_t>(std::max(r, first))] = std::min(r, first);
            first = std::min(r, first);
        }
    }
    std::vector<int32_t> part(count, -1), number(count, -1);
    partCount = 0;
    for (size_t v = 0; v < count; ++v) {
        const auto r = static_cast<size_t>(root(parent, static_cast<int32_t>(v)));
        if (number[r] < 0)
            number[r] = static_cast<int32_t>(partCount++);
        part[v] = number[r];
    }
    return part;
}

std::vector<uint8_t> largestPart(const CModel& model) {
    size_t partCount = 0;
    const std::vector<int32_t> part = connectedParts(model, partCount);
    std::vector<size_t> sizes(partCount, 0);
    for (int32_t p : part)
        ++sizes[static_cast<size_t>(p)];
    // max_element returns the first maximum, which settles ties. Without vertices the index is 0
    // and the loop below does nothing.
    const auto largest =
        static_cast<int32_t>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    std::vector<uint8_t> in(part.size(), 0);
    for (size_t v = 0; v < part.size(); ++v)
        in[v] = part[v] == largest;
    return in;
}

bool MeshBorder::hasEdge(int32_t a, int32_t b) const {
    return std::binary_search(edges.begin(), edges.end(),
                              std::pair{std::min(a, b), std::max(a, b)});
}

MeshBorder meshBorder(const CModel& model) {
    const auto all = perimeterEdges(model);
    MeshBorder border;
    border.vertices.assign(model.positions.size(), 0);
    for (size_t k = 0; k < all.size();) {
        size_t end = k;
        while (end < all.size() && all[end] == all[k])
            ++end;
        // Triangles (0,1,2) and (0,2,3) give edge (0,2) twice and the other four once, so those
        // four are the border. They are appended in sorted order, which the binary search in
        // hasEdge needs.
        if (end - k == 1) {
            border.edges.push_back(all[k]);
            border.vertices[static_cast<size_t>(all[k].first)] = 1;
            border.vertices[static_cast<size_t>(all[k].second)] = 1;
        }
        k = end;
    }
    return border;
}

} // namespace kalvex
