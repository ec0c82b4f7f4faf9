#include "morph/position_map.h"

#include "model/parallel_for.h"

#include <algorithm>
#include <cmath>

namespace kalvex {
namespace {

constexpr size_t kMinQueriesPerThread = 8192;

bool matches(const Vector3& stored, const Vector3& position, float tolerance) {
    // float - float rounds the difference to float, as the comparison requires
    return std::fabs(stored.x - position.x) < tolerance &&
           std::fabs(stored.y - position.y) < tolerance &&
           std::fabs(stored.z - position.z) < tolerance;
}

bool finite(const Vector3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Cell coordinates stay far inside int64 so that neighbour arithmetic cannot overflow.
constexpr double kMaxCell = 1e15;

// floor(value / T); false when it does not fit the grid (or value is not finite).
bool cellOf(double value, double tolerance, int64_t& cell) {
    double q = std::floor(value / tolerance);
    if (!(std::fabs(q) <= kMaxCell))
        return false;
    cell = static_cast<int64_t>(q);
    return true;
}

// A hash of the cell's coordinates. Two cells that share a key share a group; that costs a few
// extra comparisons but no wrong result, since every candidate is tested exactly.
uint64_t cellKey(int64_t x, int64_t y, int64_t z) {
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull +
                 static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full +
                 static_cast<uint64_t>(z) * 0x165667B19E3779F9ull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

// Model positions grouped by cell key, each group's indices ascending, found through an
// open-addressing table from key to group.
class Grid {
public:
    // False when some finite position lies outside the grid's integer range.
    bool build(const std::vector<Vector3>& positions, double tolerance);

    struct Entry {
        Vector3 position;
        int32_t index;
    };
    // False when no cell of this key holds a position; a small bit table, so that the many empty
    // neighbours of a sparse mesh cost no look-up in the large table.
    bool mayHold(uint64_t key) const {
        uint64_t bit = (key >> 20) & kOccupiedMask;
        return (occupied_[bit >> 6] >> (bit & 63)) & 1;
    }
    void prefetch(uint64_t key) const { __builtin_prefetch(&slots_[key & mask_]); }
    // The positions of one cell (and of any cell sharing its key), by ascending index.
    std::pair<const Entry*, const Entry*> cell(uint64_t key) const {
        for (size_t slot = key & mask_;; slot = (slot + 1) & mask_) {
            const Slot& s = slots_[slot];
            if (s.count == 0)
                return {nullptr, nullptr};
            if (s.key == key)
                return {order_.data() + (s.begin - s.count), order_.data() + s.begin};
        }
    }

private:
    struct Slot {
        uint64_t key = 0;
        uint32_t begin = 0; // once built: one past the group
        uint32_t count = 0; // 0: empty
    };
    size_t findOrAdd(uint64_t key) {
        for (size_t slot = key & mask_;; slot = (slot + 1) & mask_) {
            Slot& s = slots_[slot];
            if (s.count == 0 || s.key == key) {
                s.key = key;
                return slot;
            }
        }
    }
    static constexpr uint64_t kOccupiedMask = (uint64_t{1} << 20) - 1; // 128 KiB of bits
    std::vector<uint64_t> occupied_;
    std::vector<Slot> slots_;
    std::vector<Entry> order_; // beside its index, so a candidate costs no second look-up
    size_t mask_ = 0;
};

bool Grid::build(const std::vector<Vector3>& positions, double tolerance) {
    // Keys first, then the table: the table's random accesses can then be fetched ahead.
    std::vector<uint64_t> keys;
    std::vector<int32_t> kept;
    keys.reserve(positions.size());
    kept.reserve(positions.size());
    for (size_t j = 0; j < positions.size(); ++j) {
        const Vector3& p = positions[j];
        if (!finite(p))
            continue; // a non-finite coordinate never matches a finite T
        int64_t x, y, z;
        if (!cellOf(p.x, tolerance, x) || !cellOf(p.y, tolerance, y) || !cellOf(p.z, tolerance, z))
            return false;
        keys.push_back(cellKey(x, y, z));
        kept.push_back(static_cast<int32_t>(j));
    }
    size_t capacity = 16;
    while (capacity < 2 * keys.size())
        capacity *= 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    occupied_.assign((kOccupiedMask + 1) / 64, 0);
    constexpr size_t kAhead = 16;
    std::vector<uint32_t> slotOf(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i + kAhead < keys.size())
            prefetch(keys[i + kAhead]);
        const uint64_t bit = (keys[i] >> 20) & kOccupiedMask;
        occupied_[bit >> 6] |= uint64_t{1} << (bit & 63);
        size_t slot = findOrAdd(keys[i]);
        ++slots_[slot].count;
        slotOf[i] = static_cast<uint32_t>(slot);
    }
    uint32_t next = 0;
    for (Slot& s : slots_) {
        s.begin = next;
        next += s.count;
    }
    // Filling in index order leaves every group ascending; begin serves as the cursor and ends
    // one past the group.
    order_.resize(next);
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i + kAhead < kept.size())
            __builtin_prefetch(&slots_[slotOf[i + kAhead]]);
        const auto j = static_cast<size_t>(kept[i]);
        order_[slots_[slotOf[i]].begin++] = {positions[j], kept[i]};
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

int32_t firstMatch(const Grid& grid, const Vector3& stored, float tolerance) {
    if (!finite(stored))
        return -1;
    const double t = tolerance;
    int64_t x0, x1, y0, y1, z0, z1;
    if (!cellSpan(stored.x, t, x0, x1) || !cellSpan(stored.y, t, y0, y1) ||
        !cellSpan(stored.z, t, z0, z1))
        return -1;
    // The occupied neighbour cells are fetched in batches so that their look-ups overlap; a
    // span has at most four cells a side, so one batch normally takes them all.
    constexpr int kBatch = 64;
    uint64_t keys[kBatch];
    int count = 0;
    int32_t best = -1;
    auto scanBatch = [&] {
        for (int c = 0; c < count; ++c) {
            auto [begin, end] = grid.cell(keys[c]);
            // indices ascend within a group: its first match is its lowest
            for (const Grid::Entry* e = begin; e != end; ++e) {
                if (best >= 0 && e->index >= best)
                    break;
                if (matches(stored, e->position, tolerance)) {
                    best = e->index;
                    break;
                }
            }
        }
        count = 0;
    };
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t z = z0; z <= z1; ++z) {
                uint64_t key = cellKey(x, y, z);
                if (!grid.mayHold(key))
                    continue;
                grid.prefetch(key);
                keys[count++] = key;
                if (count == kBatch)
                    scanBatch();
            }
    scanBatch();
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
    if (std::isinf(tolerance) || positions.size() >= UINT32_MAX / 2)
        return positionMapFullScan(positions, stored, tolerance);
    Grid grid;
    if (!grid.build(positions, tolerance))
        return positionMapFullScan(positions, stored, tolerance);
    // Each entry reads only the finished grid: ranges of them run side by side.
    std::vector<int32_t> map(stored.size(), -1);
    forEachRange(stored.size(), kMinQueriesPerThread, [&](size_t begin, size_t end) {
        for (size_t m = begin; m < end; ++m)
            map[m] = firstMatch(grid, stored[m], tolerance);
    });
    return map;
}

void buildPositionMap(MorphDocument& doc, int32_t k) {
    MorphTarget& record = doc.MTList[static_cast<size_t>(k)];
    float tolerance = matchTolerance(doc.model1, doc.distanceFactor);
    record.positionMap = positionMapGrid(doc.model1.positions, record.vertices, tolerance);
}

} // namespace kalvex
