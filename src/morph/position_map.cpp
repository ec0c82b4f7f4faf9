#include "morph/position_map.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kalvex {
namespace {

bool matches(const Vector3& stored, const Vector3& position, float tolerance) {
    // float - float rounds the difference to float, as the comparison requires
    return std::fabs(stored.x - position.x) < tolerance &&
           std::fabs(stored.y - position.y) < tolerance &&
           std::fabs(stored.z - position.z) < tolerance;
}

// Cell coordinates stay far inside int64 so that neighbour arithmetic cannot overflow.
constexpr double kMaxCell = 1e15;

struct Cell {
    int64_t x, y, z;
    bool operator==(const Cell&) const = default;
};

struct CellHash {
    size_t operator()(const Cell& c) const {
        uint64_t h = static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// floor(value / T); false when it does not fit the grid (or value is not finite).
bool cellOf(double value, double tolerance, int64_t& cell) {
    double q = std::floor(value / tolerance);
    if (!(std::fabs(q) <= kMaxCell))
        return false;
    cell = static_cast<int64_t>(q);
    return true;
}

bool cellOf(const Vector3& p, double tolerance, Cell& cell) {
    return cellOf(p.x, tolerance, cell.x) && cellOf(p.y, tolerance, cell.y) &&
           cellOf(p.z, tolerance, cell.z);
}

bool finite(const Vector3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Model positions sorted by cell, each cell's indices ascending, with a table from cell to range.
struct Grid {
    std::vector<int32_t> order;
    std::unordered_map<Cell, std::pair<uint32_t, uint32_t>, CellHash> ranges;
};

// False when some finite position lies outside the grid's range.
bool buildGrid(const std::vector<Vector3>& positions, double tolerance, Grid& grid) {
    struct Entry {
        Cell cell;
        int32_t index;
    };
    std::vector<Entry> entries;
    entries.reserve(positions.size());
    for (size_t j = 0; j < positions.size(); ++j) {
        const Vector3& p = positions[j];
        if (!finite(p))
            continue; // a non-finite coordinate never matches a finite T
        Cell cell{};
        if (!cellOf(p, tolerance, cell))
            return false;
        entries.push_back({cell, static_cast<int32_t>(j)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.cell.x != b.cell.x)
            return a.cell.x < b.cell.x;
        if (a.cell.y != b.cell.y)
            return a.cell.y < b.cell.y;
        if (a.cell.z != b.cell.z)
            return a.cell.z < b.cell.z;
        return a.index < b.index;
    });
    grid.order.resize(entries.size());
    grid.ranges.reserve(entries.size());
    size_t begin = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        grid.order[i] = entries[i].index;
        if (i + 1 == entries.size() || !(entries[i + 1].cell == entries[i].cell)) {
            grid.ranges.emplace(entries[i].cell, std::pair{static_cast<uint32_t>(begin),
                                                           static_cast<uint32_t>(i + 1)});
            begin = i + 1;
        }
    }
    return true;
}

// The cells that can hold a position within T of `value` on one axis. A position p with
// |value - p| < T lies in (value - T, value + T); rounding is monotone and p is representable,
// so floor(p / T) lies between the cells of the rounded bounds. Cells beyond the grid's range
// hold nothing, so the span is clamped to it; false when it misses the range altogether.
bool cellSpan(float value, double tolerance, int64_t& lo, int64_t& hi) {
    double v = value;
    double first = std::floor((v - tolerance) / tolerance);
    double last = std::floor((v + tolerance) / tolerance);
    if (!(first <= kMaxCell && last >= -kMaxCell))
        return false;
    lo = static_cast<int64_t>(std::max(first, -kMaxCell));
    hi = static_cast<int64_t>(std::min(last, kMaxCell));
    return true;
}

int32_t firstMatch(const Grid& grid, const std::vector<Vector3>& positions, const Vector3& stored,
                   float tolerance) {
    if (!finite(stored))
        return -1;
    const double t = tolerance;
    int64_t x0, x1, y0, y1, z0, z1;
    if (!cellSpan(stored.x, t, x0, x1) || !cellSpan(stored.y, t, y0, y1) ||
        !cellSpan(stored.z, t, z0, z1))
        return -1;
    int32_t best = -1;
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t z = z0; z <= z1; ++z) {
                auto found = grid.ranges.find(Cell{x, y, z});
                if (found == grid.ranges.end())
                    continue;
                // indices ascend within a cell: the first match is the cell's lowest
                for (uint32_t i = found->second.first; i < found->second.second; ++i) {
                    int32_t j = grid.order[i];
                    if (best >= 0 && j >= best)
                        break;
                    if (matches(stored, positions[static_cast<size_t>(j)], tolerance)) {
                        best = j;
                        break;
                    }
                }
            }
    return best;
}

} // namespace

std::vector<int32_t> positionMapFullScan(const std::vector<Vector3>& positions,
                                         const std::vector<Vector3>& stored, float tolerance) {
    std::vector<int32_t> map;
    map.reserve(stored.size());
    for (const Vector3& v : stored) {
        int32_t found = -1;
        for (size_t j = 0; j < positions.size(); ++j)
            if (matches(v, positions[j], tolerance)) {
                found = static_cast<int32_t>(j);
                break;
            }
        map.push_back(found);
    }
    return map;
}

std::vector<int32_t> positionMapGrid(const std::vector<Vector3>& positions,
                                     const std::vector<Vector3>& stored, float tolerance) {
    if (!(tolerance > 0.0f)) // 0 or NaN: |d| < T never holds
        return std::vector<int32_t>(stored.size(), -1);
    if (std::isinf(tolerance))
        return positionMapFullScan(positions, stored, tolerance);
    Grid grid;
    if (!buildGrid(positions, tolerance, grid))
        return positionMapFullScan(positions, stored, tolerance);
    std::vector<int32_t> map;
    map.reserve(stored.size());
    for (const Vector3& v : stored)
        map.push_back(firstMatch(grid, positions, v, tolerance));
    return map;
}

void buildPositionMap(MorphDocument& doc, int32_t k) {
    MorphTarget& record = doc.MTList[static_cast<size_t>(k)];
    float tolerance = matchTolerance(doc.model1, doc.distanceFactor);
    record.positionMap = positionMapGrid(doc.model1.positions, record.vertices, tolerance);
}

} // namespace kalvex
