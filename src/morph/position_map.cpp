#include "morph/position_map.h"

#include "model/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <utility>

namespace kalvex {
namespace {

constexpr size_t kMinQueriesPerThread = 8192;
// Model positions per thread below which the grid is built on fewer threads.
constexpr size_t kMinPositionsPerThread = 32768;
// Regions of the table built side by side; more than threads, so that uneven ones even out.
constexpr size_t kMaxRegions = 64;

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

    // Plain floats rather than a Vector3, so that allocating the entries leaves them untouched.
    struct Entry {
        float x, y, z;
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
                return {order_.get() + (s.begin - s.count), order_.get() + s.begin};
        }
    }

private:
    struct Slot {
        uint64_t key;
        uint32_t begin; // once built: one past the group
        uint32_t count; // 0: empty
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
    // Left uninitialised by allocation: the first touch of a large table's pages is its larger
    // cost, and is shared out over the threads.
    std::unique_ptr<Slot[]> slots_;
    std::unique_ptr<Entry[]> order_; // beside its index, so a candidate costs no second look-up
    size_t mask_ = 0;
};

bool Grid::build(const std::vector<Vector3>& positions, double tolerance) {
    const size_t n = positions.size();
    const size_t chunks = std::clamp<size_t>(n / kMinPositionsPerThread, 1,
                                             static_cast<size_t>(defaultThreadCount()));
    const int threads = static_cast<int>(chunks);
    const size_t step = (n + chunks - 1) / chunks;
    auto chunkRange = [&](size_t c) {
        return std::pair{std::min(n, c * step), std::min(n, (c + 1) * step)};
    };

    // Keys first, then the table: the table's random accesses can then be fetched ahead.
    auto keys = std::make_unique_for_overwrite<uint64_t[]>(n);
    auto kept = std::make_unique_for_overwrite<uint8_t[]>(n);
    std::vector<size_t> keptIn(chunks, 0);
    std::vector<uint8_t> outside(chunks, 0);
    forEachIndex(chunks, threads, [&](size_t c) {
        auto [begin, end] = chunkRange(c);
        size_t count = 0;
        for (size_t j = begin; j < end; ++j) {
            const Vector3& p = positions[j];
            kept[j] = 0;
            if (!finite(p))
                continue; // a non-finite coordinate never matches a finite T
            int64_t x, y, z;
            if (!cellOf(p.x, tolerance, x) || !cellOf(p.y, tolerance, y) ||
                !cellOf(p.z, tolerance, z)) {
                outside[c] = 1;
                return;
            }
            keys[j] = cellKey(x, y, z);
            kept[j] = 1;
            ++count;
        }
        keptIn[c] = count;
    });
    if (std::find(outside.begin(), outside.end(), 1) != outside.end())
        return false;
    size_t total = 0;
    for (size_t k : keptIn)
        total += k;
    size_t capacity = 16;
    while (capacity < 2 * total)
        capacity *= 2;
    slots_ = std::make_unique_for_overwrite<Slot[]>(capacity);
    forEachRange(capacity, kMinPositionsPerThread, [&](size_t begin, size_t end) {
        std::fill(slots_.get() + begin, slots_.get() + end, Slot{0, 0, 0});
    });
    mask_ = capacity - 1;
    occupied_.assign((kOccupiedMask + 1) / 64, 0);

    // The table is cut into regions by home slot, a number fixed by its size alone. Each region's
    // keys are inserted by one thread in index order; a probe that would run past its region's
    // end is deferred and finished afterwards on one thread, wrapping as usual, so every key still
    // sits at or after its home with no empty slot between.
    const size_t regions = std::clamp<size_t>(capacity >> 10, 1, kMaxRegions);
    const int regionBits = std::countr_zero(capacity / regions);
    auto regionOf = [&](uint64_t key) {
        return static_cast<size_t>((key & mask_) >> regionBits);
    };

    // A stable counting sort of the kept positions by region, chunk by chunk.
    std::vector<size_t> offsets(chunks * regions, 0);
    forEachIndex(chunks, threads, [&](size_t c) {
        auto [begin, end] = chunkRange(c);
        for (size_t j = begin; j < end; ++j)
            if (kept[j])
                ++offsets[c * regions + regionOf(keys[j])];
    });
    std::vector<size_t> regionStart(regions + 1, 0);
    size_t running = 0;
    for (size_t r = 0; r < regions; ++r) {
        regionStart[r] = running;
        for (size_t c = 0; c < chunks; ++c) {
            size_t count = offsets[c * regions + r];
            offsets[c * regions + r] = running;
            running += count;
        }
    }
    regionStart[regions] = running;
    struct Item {
        uint64_t key;
        int32_t index;
        uint32_t slot;
    };
    auto items = std::make_unique_for_overwrite<Item[]>(total);
    forEachIndex(chunks, threads, [&](size_t c) {
        auto [begin, end] = chunkRange(c);
        size_t* next = &offsets[c * regions];
        for (size_t j = begin; j < end; ++j)
            if (kept[j])
                items[next[regionOf(keys[j])]++] = {keys[j], static_cast<int32_t>(j), 0};
    });
    keys.reset();
    kept.reset();

    constexpr size_t kAhead = 16;
    std::vector<std::vector<size_t>> deferred(regions);
    forEachIndex(regions, threads, [&](size_t r) {
        const size_t regionEnd = (r + 1) << regionBits;
        const size_t last = regionStart[r + 1];
        for (size_t i = regionStart[r]; i < last; ++i) {
            if (i + kAhead < last)
                prefetch(items[i + kAhead].key);
            const uint64_t key = items[i].key;
            const uint64_t bit = (key >> 20) & kOccupiedMask;
            std::atomic_ref<uint64_t>(occupied_[bit >> 6])
                .fetch_or(uint64_t{1} << (bit & 63), std::memory_order_relaxed);
            size_t slot = key & mask_;
            while (slot < regionEnd && slots_[slot].count != 0 && slots_[slot].key != key)
                ++slot;
            if (slot == regionEnd) {
                deferred[r].push_back(i);
                continue;
            }
            slots_[slot].key = key;
            ++slots_[slot].count;
            items[i].slot = static_cast<uint32_t>(slot);
        }
    });
    for (const std::vector<size_t>& late : deferred)
        for (size_t i : late) {
            size_t slot = findOrAdd(items[i].key);
            ++slots_[slot].count;
            items[i].slot = static_cast<uint32_t>(slot);
        }

    // Group offsets: each region's total, then its slots from the region's start.
    std::vector<uint32_t> regionBegin(regions, 0);
    forEachIndex(regions, threads, [&](size_t r) {
        uint32_t sum = 0;
        for (size_t s = r << regionBits; s < (r + 1) << regionBits; ++s)
            sum += slots_[s].count;
        regionBegin[r] = sum;
    });
    uint32_t next = 0;
    for (uint32_t& begin : regionBegin)
        next += std::exchange(begin, next);
    forEachIndex(regions, threads, [&](size_t r) {
        uint32_t at = regionBegin[r];
        for (size_t s = r << regionBits; s < (r + 1) << regionBits; ++s) {
            slots_[s].begin = at;
            at += slots_[s].count;
        }
    });

    // A slot's key has one home, hence one region: each group is filled by one thread, in index
    // order, which leaves it ascending. begin serves as the cursor and ends one past the group.
    order_ = std::make_unique_for_overwrite<Entry[]>(next);
    forEachIndex(regions, threads, [&](size_t r) {
        const size_t last = regionStart[r + 1];
        for (size_t i = regionStart[r]; i < last; ++i) {
            if (i + kAhead < last)
                __builtin_prefetch(&slots_[items[i + kAhead].slot]);
            const Vector3& p = positions[static_cast<size_t>(items[i].index)];
            order_[slots_[items[i].slot].begin++] = {p.x, p.y, p.z, items[i].index};
        }
    });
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
                if (matches(stored, {e->x, e->y, e->z}, tolerance)) {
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
