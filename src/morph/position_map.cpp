#include "morph/position_map.h"

#include "base/parallel_for.h"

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

// Contiguous ranges of the model's positions, one per thread.
struct Ranges {
    size_t size;
    size_t count;
    size_t step;
    explicit Ranges(size_t n)
        : size(n), count(std::clamp<size_t>(n / kMinPositionsPerThread, 1,
                                            static_cast<size_t>(defaultThreadCount()))),
          step((n + count - 1) / count) {}
    int threads() const { return static_cast<int>(count); }
    size_t begin(size_t r) const { return std::min(size, r * step); }
    size_t end(size_t r) const { return std::min(size, (r + 1) * step); }
};

// A finite model position with its cell key and, once inserted, its slot in the table.
struct Item {
    uint64_t key;
    int32_t index;
    uint32_t slot;
};

// Cell keys of the model's positions; kept[j] says whether position j has one (is finite).
// False when some finite position lies outside the grid's integer range.
bool cellKeys(const std::vector<Vector3>& positions, double tolerance, const Ranges& ranges,
              uint64_t* keys, uint8_t* kept, size_t& total) {
    std::vector<size_t> keptIn(ranges.count, 0);
    std::vector<uint8_t> outside(ranges.count, 0);
    forEachIndex(ranges.count, ranges.threads(), [&](size_t r) {
        size_t count = 0;
        for (size_t j = ranges.begin(r); j < ranges.end(r); ++j) {
            const Vector3& p = positions[j];
            kept[j] = 0;
            if (!finite(p))
                continue; // a non-finite coordinate never matches a finite T
            int64_t x, y, z;
            if (!cellOf(p.x, tolerance, x) || !cellOf(p.y, tolerance, y) ||
                !cellOf(p.z, tolerance, z)) {
                outside[r] = 1;
                return;
            }
            keys[j] = cellKey(x, y, z);
            kept[j] = 1;
            ++count;
        }
        keptIn[r] = count;
    });
    total = 0;
    for (size_t k : keptIn)
        total += k;
    return std::find(outside.begin(), outside.end(), 1) == outside.end();
}

// The table cut into regions of whole home slots, their number fixed by its size alone, so that
// each region's keys can be inserted by one thread.
struct Regions {
    size_t count;
    int bits;
    size_t mask;
    explicit Regions(size_t capacity)
        : count(std::clamp<size_t>(capacity >> 10, 1, kMaxRegions)),
          bits(std::countr_zero(capacity / count)), mask(capacity - 1) {}
    size_t of(uint64_t key) const { return static_cast<size_t>((key & mask) >> bits); }
    size_t begin(size_t r) const { return r << bits; }
    size_t end(size_t r) const { return (r + 1) << bits; }
};

// The kept positions sorted stably by region: start[r] to start[r + 1] holds region r's, by
// ascending index.
std::unique_ptr<Item[]> byRegion(const uint64_t* keys, const uint8_t* kept, size_t total,
                                 const Ranges& ranges, const Regions& regions,
                                 std::vector<size_t>& start) {
    // offsets[r * regions + g]: where range r's first item of region g goes
    std::vector<size_t> offsets(ranges.count * regions.count, 0);
    forEachIndex(ranges.count, ranges.threads(), [&](size_t r) {
        for (size_t j = ranges.begin(r); j < ranges.end(r); ++j)
            if (kept[j])
                ++offsets[r * regions.count + regions.of(keys[j])];
    });
    start.assign(regions.count + 1, 0);
    size_t running = 0;
    for (size_t g = 0; g < regions.count; ++g) {
        start[g] = running;
        for (size_t r = 0; r < ranges.count; ++r)
            running += std::exchange(offsets[r * regions.count + g], running);
    }
    start[regions.count] = running;
    auto items = std::make_unique_for_overwrite<Item[]>(total);
    forEachIndex(ranges.count, ranges.threads(), [&](size_t r) {
        size_t* next = &offsets[r * regions.count];
        for (size_t j = ranges.begin(r); j < ranges.end(r); ++j)
            if (kept[j])
                items[next[regions.of(keys[j])]++] = {keys[j], static_cast<int32_t>(j), 0};
    });
    return items;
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
        uint64_t bit = occupiedBit(key);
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
    void allocate(size_t capacity);
    void insert(Item* items, const std::vector<size_t>& start, const Regions& regions, int threads);
    uint32_t placeGroups(const Regions& regions, int threads);
    void fill(const std::vector<Vector3>& positions, const Item* items,
              const std::vector<size_t>& start, const Regions& regions, int threads);

    // The key's top bits: independent of the slot, which takes the low ones.
    uint64_t occupiedBit(uint64_t key) const { return key >> (64 - occupiedBits_); }
    static constexpr size_t kAhead = 16; // items fetched ahead of a random access
    std::vector<uint64_t> occupied_;
    // Left uninitialised by allocation: the first touch of a large table's pages is its larger
    // cost, and is shared out over the threads.
    std::unique_ptr<Slot[]> slots_;
    std::unique_ptr<Entry[]> order_; // beside its index, so a candidate costs no second look-up
    size_t mask_ = 0;
    int occupiedBits_ = 20;
};

bool Grid::build(const std::vector<Vector3>& positions, double tolerance) {
    // Keys first, then the table: the table's random accesses can then be fetched ahead.
    const Ranges ranges(positions.size());
    auto keys = std::make_unique_for_overwrite<uint64_t[]>(positions.size());
    auto kept = std::make_unique_for_overwrite<uint8_t[]>(positions.size());
    size_t total = 0;
    if (!cellKeys(positions, tolerance, ranges, keys.get(), kept.get(), total))
        return false;
    size_t capacity = 16;
    while (capacity < 2 * total)
        capacity *= 2;
    allocate(capacity);
    const Regions regions(capacity);
    std::vector<size_t> start;
    std::unique_ptr<Item[]> items = byRegion(keys.get(), kept.get(), total, ranges, regions, start);
    keys.reset();
    kept.reset();
    insert(items.get(), start, regions, ranges.threads());
    order_ = std::make_unique_for_overwrite<Entry[]>(placeGroups(regions, ranges.threads()));
    fill(positions, items.get(), start, regions, ranges.threads());
    return true;
}

void Grid::allocate(size_t capacity) {
    slots_ = std::make_unique_for_overwrite<Slot[]>(capacity);
    forEachRange(capacity, kMinPositionsPerThread, [&](size_t begin, size_t end) {
        std::fill(slots_.get() + begin, slots_.get() + end, Slot{0, 0, 0});
    });
    mask_ = capacity - 1;
    // About eight bits per slot, so that few empty neighbours pass; at least 128 KiB, at most 8 MiB
    occupiedBits_ = std::clamp(std::countr_zero(capacity) + 3, 20, 26);
    occupied_.assign((size_t{1} << occupiedBits_) / 64, 0);
}

// Each region's keys go in on one thread, in index order. A probe that would run past its
// region's end is deferred and finished afterwards on one thread, wrapping as usual: slots only
// ever fill, so every key still sits at or after its home with no empty slot between.
void Grid::insert(Item* items, const std::vector<size_t>& start, const Regions& regions,
                  int threads) {
    std::vector<std::vector<size_t>> deferred(regions.count);
    forEachIndex(regions.count, threads, [&](size_t g) {
        const size_t regionEnd = regions.end(g);
        const size_t last = start[g + 1];
        for (size_t i = start[g]; i < last; ++i) {
            if (i + kAhead < last)
                prefetch(items[i + kAhead].key);
            const uint64_t key = items[i].key;
            const uint64_t bit = occupiedBit(key);
            std::atomic_ref<uint64_t>(occupied_[bit >> 6])
                .fetch_or(uint64_t{1} << (bit & 63), std::memory_order_relaxed);
            size_t slot = key & mask_;
            while (slot < regionEnd && slots_[slot].count != 0 && slots_[slot].key != key)
                ++slot;
            if (slot == regionEnd) {
                deferred[g].push_back(i);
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
}

// Sets each slot's begin to the start of its group, groups in slot order; returns their total.
uint32_t Grid::placeGroups(const Regions& regions, int threads) {
    std::vector<uint32_t> regionBegin(regions.count, 0);
    forEachIndex(regions.count, threads, [&](size_t g) {
        uint32_t sum = 0;
        for (size_t s = regions.begin(g); s < regions.end(g); ++s)
            sum += slots_[s].count;
        regionBegin[g] = sum;
    });
    uint32_t total = 0;
    for (uint32_t& begin : regionBegin)
        total += std::exchange(begin, total);
    forEachIndex(regions.count, threads, [&](size_t g) {
        uint32_t at = regionBegin[g];
        for (size_t s = regions.begin(g); s < regions.end(g); ++s) {
            slots_[s].begin = at;
            at += slots_[s].count;
        }
    });
    return total;
}

// A slot's key has one home, hence one region: each group is filled by one thread, in index
// order, which leaves it ascending. begin serves as the cursor and ends one past the group.
void Grid::fill(const std::vector<Vector3>& positions, const Item* items,
                const std::vector<size_t>& start, const Regions& regions, int threads) {
    forEachIndex(regions.count, threads, [&](size_t g) {
        const size_t last = start[g + 1];
        for (size_t i = start[g]; i < last; ++i) {
            if (i + kAhead < last)
                __builtin_prefetch(&slots_[items[i + kAhead].slot]);
            const Vector3& p = positions[static_cast<size_t>(items[i].index)];
            order_[slots_[items[i].slot].begin++] = {p.x, p.y, p.z, items[i].index};
        }
    });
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

// The squared distance of two positions from their float differences, in double.
double squaredDistance(const Vector3& a, const Vector3& b) {
    const double x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Which of the positions within T a search returns: the lowest index, or the nearest (ties to the
// lower index).
enum class Rule { First, Nearest };

template <Rule rule> int32_t findMatch(const Grid& grid, const Vector3& stored, float tolerance) {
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
    double bestSquared = 0;
    auto scanBatch = [&] {
        for (int c = 0; c < count; ++c) {
            auto [begin, end] = grid.cell(keys[c]);
            // indices ascend within a group: its first match is its lowest
            for (const Grid::Entry* e = begin; e != end; ++e) {
                const Vector3 p{e->x, e->y, e->z};
                if constexpr (rule == Rule::First) {
                    if (best >= 0 && e->index >= best)
                        break;
                    if (matches(stored, p, tolerance)) {
                        best = e->index;
                        break;
                    }
                } else if (matches(stored, p, tolerance)) {
                    const double squared = squaredDistance(stored, p);
                    if (best < 0 || squared < bestSquared ||
                        (squared == bestSquared && e->index < best)) {
                        best = e->index;
                        bestSquared = squared;
                    }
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

template <Rule rule>
std::vector<int32_t> fullScan(const std::vector<Vector3>& positions,
                              const std::vector<Vector3>& stored, float tolerance) {
    std::vector<int32_t> map;
    map.reserve(stored.size());
    for (const Vector3& v : stored) {
        int32_t found = -1;
        double foundSquared = 0;
        for (size_t j = 0; j < positions.size(); ++j) {
            if (!matches(v, positions[j], tolerance))
                continue;
            if constexpr (rule == Rule::First) {
                found = static_cast<int32_t>(j);
                break;
            } else if (const double squared = squaredDistance(v, positions[j]);
                       found < 0 || squared < foundSquared) {
                found = static_cast<int32_t>(j);
                foundSquared = squared;
            }
        }
        map.push_back(found);
    }
    return map;
}

template <Rule rule>
std::vector<int32_t> gridMap(const std::vector<Vector3>& positions,
                             const std::vector<Vector3>& stored, float tolerance) {
    if (!(tolerance > 0.0f)) // 0 or NaN: |d| < T never holds
        return std::vector<int32_t>(stored.size(), -1);
    if (std::isinf(tolerance) || positions.size() >= UINT32_MAX / 2)
        return fullScan<rule>(positions, stored, tolerance);
    Grid grid;
    if (!grid.build(positions, tolerance))
        return fullScan<rule>(positions, stored, tolerance);
    // Each entry reads only the finished grid: ranges of them run side by side.
    std::vector<int32_t> map(stored.size(), -1);
    forEachRange(stored.size(), kMinQueriesPerThread, [&](size_t begin, size_t end) {
        for (size_t m = begin; m < end; ++m)
            map[m] = findMatch<rule>(grid, stored[m], tolerance);
    });
    return map;
}

} // namespace

std::vector<int32_t> positionMapFullScan(const std::vector<Vector3>& positions,
                                         const std::vector<Vector3>& stored, float tolerance) {
    return fullScan<Rule::First>(positions, stored, tolerance);
}

std::vector<int32_t> positionMapGrid(const std::vector<Vector3>& positions,
                                     const std::vector<Vector3>& stored, float tolerance) {
    return gridMap<Rule::First>(positions, stored, tolerance);
}

std::vector<int32_t> nearestPositionsFullScan(const std::vector<Vector3>& positions,
                                              const std::vector<Vector3>& stored, float tolerance) {
    return fullScan<Rule::Nearest>(positions, stored, tolerance);
}

std::vector<int32_t> nearestPositions(const std::vector<Vector3>& positions,
                                      const std::vector<Vector3>& stored, float tolerance) {
    return gridMap<Rule::Nearest>(positions, stored, tolerance);
}

void buildPositionMap(MorphDocument& doc, int32_t k) {
    MorphTarget& record = doc.MTList[static_cast<size_t>(k)];
    float tolerance = matchTolerance(doc.model1, doc.distanceFactor);
    record.positionMap = positionMapGrid(doc.model1.positions, record.vertices, tolerance);
}

} // namespace kalvex
