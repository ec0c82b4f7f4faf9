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
// Regions of the buckets sorted side by side; more than threads, so that uneven ones even out.
constexpr size_t kMaxRegions = 64;

bool matches(const Vector3& stored, const Vector3& position, float tolerance) {
    // float - float rounds the difference to float, as the comparison requires
    return std::fabs(stored.x - position.x) < tolerance &&
           std::fabs(stored.y - position.y) < tolerance &&
           std::fabs(stored.z - position.z) < tolerance;
}

// Cell coordinates stay far inside int64 so that neighbour arithmetic cannot overflow.
constexpr double kMaxCell = 1e15;

// Cells of 2T: the positions within T of a point lie in the 2 x 2 x 2 cells around it. The cell
// of a value is floor(value * cellsPerUnit(T)): any monotone rounding serves, so long as the grid
// and its searches use the same one, and a product is quicker than a quotient.
double cellsPerUnit(float tolerance) {
    return 0.5 / static_cast<double>(tolerance);
}

// floor(value * perUnit); false when it does not fit the grid (or value is not finite).
bool cellOf(double value, double perUnit, int64_t& cell) {
    double q = std::floor(value * perUnit);
    if (!(std::fabs(q) <= kMaxCell))
        return false;
    cell = static_cast<int64_t>(q);
    return true;
}

// A hash of three cell coordinates. Cells that share a bucket or a filter word cost a few extra
// comparisons but no wrong result, since every candidate is tested exactly.
uint64_t cellHash(int64_t x, int64_t y, int64_t z) {
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull +
                 static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full +
                 static_cast<uint64_t>(z) * 0x165667B19E3779F9ull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

struct Cell {
    int64_t x, y, z;
};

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

// Where a cell's positions go: their bucket, and the cell's bit in the filter (word * 64 + bit).
struct Place {
    uint32_t bucket;
    uint32_t filter;
};

// A model position's place, for sorting by bucket.
struct Item {
    Place place;
    int32_t index;
};

// Model positions sorted by a hash of their cell into buckets, each bucket's positions by
// ascending index, in one flat array. A bit per cell, one 64-bit word for a 4 x 4 x 4 block of
// cells, tells the empty cells around a point in a cache line or two. The buckets and the words
// are cut into regions by the block's hash, so that each region is built by one thread.
class Grid {
public:
    // False when some finite position lies outside the grid's integer range.
    bool build(const std::vector<Vector3>& positions, double perUnit);

    // Plain floats rather than a Vector3, so that allocating the entries leaves them untouched.
    struct Entry {
        float x, y, z;
        int32_t index;
    };
    // False when the cell holds no position.
    bool mayHold(const Cell& c) const {
        const uint64_t word = occupied_[wordOf(blockHash(c))];
        return (word >> bitOf(c)) & 1;
    }
    uint32_t bucketOf(const Cell& c) const { return placeOf(c).bucket; }
    void prefetchFilter(const Cell& c) const {
        __builtin_prefetch(&occupied_[wordOf(blockHash(c))]);
    }
    void prefetchBounds(uint32_t b) const { __builtin_prefetch(&begins_[b]); }
    // Once the bucket's bounds are in.
    void prefetchEntries(uint32_t b) const { __builtin_prefetch(entries_.get() + begins_[b]); }
    // The positions of one bucket (of the cell and of any other sharing it), by ascending index.
    std::pair<const Entry*, const Entry*> bucket(uint32_t b) const {
        return {entries_.get() + begins_[b], entries_.get() + begins_[b + 1]};
    }

private:
    static uint64_t blockHash(const Cell& c) { return cellHash(c.x >> 2, c.y >> 2, c.z >> 2); }
    size_t wordOf(uint64_t block) const { return static_cast<size_t>(block >> (64 - wordBits_)); }
    static unsigned bitOf(const Cell& c) {
        return static_cast<unsigned>((c.x & 3) | (c.y & 3) << 2 | (c.z & 3) << 4);
    }
    // The region from the block's top bits (those of its word too), the rest from the cell's.
    Place placeOf(const Cell& c) const {
        const uint64_t block = blockHash(c);
        const uint64_t region = regionBits_ == 0 ? 0 : block >> (64 - regionBits_);
        const uint64_t inRegion = cellHash(c.x, c.y, c.z) >> (64 - regionShift_);
        return {static_cast<uint32_t>(region << regionShift_ | inRegion),
                static_cast<uint32_t>(wordOf(block) << 6 | bitOf(c))};
    }
    bool placeAll(const std::vector<Vector3>& positions, double perUnit, const Ranges& ranges,
                  Place* places, std::vector<size_t>& perRegion) const;
    void sortRegion(const std::vector<Vector3>& positions, const Item* items, size_t g,
                    size_t first, size_t last);

    static constexpr uint32_t kNoBucket = UINT32_MAX; // a position that is not finite
    static constexpr size_t kAhead = 16;              // items fetched ahead of a random access
    std::vector<uint64_t> occupied_;
    std::unique_ptr<uint32_t[]> begins_; // bucket b holds entries begins_[b] to begins_[b + 1]
    std::unique_ptr<Entry[]> entries_;
    int bucketBits_ = 4;
    int wordBits_ = 14;
    size_t regions_ = 1;
    int regionBits_ = 0;
    int regionShift_ = 0; // a bucket's region: bucket >> regionShift_
};

bool Grid::build(const std::vector<Vector3>& positions, double perUnit) {
    const size_t n = positions.size();
    bucketBits_ = std::max(4, static_cast<int>(std::bit_width(std::max<size_t>(n, 2) - 1)));
    const size_t bucketCount = size_t{1} << bucketBits_;
    // About eight bits per bucket, so that few empty neighbours pass; at least 16 KiB, at most
    // 8 MiB.
    wordBits_ = std::clamp(bucketBits_ - 3, 11, 20);
    occupied_.assign(size_t{1} << wordBits_, 0);
    regions_ = std::clamp<size_t>(bucketCount >> 10, 1, kMaxRegions);
    regionBits_ = std::countr_zero(regions_);
    regionShift_ = bucketBits_ - regionBits_;

    // Buckets first, each range's counted by region; then the positions stably by region, and
    // each region's by bucket on one thread, its buckets and entries a slice of their own.
    const Ranges ranges(n);
    auto places = std::make_unique_for_overwrite<Place[]>(n);
    std::vector<size_t> offsets; // [range * regions_ + region]
    if (!placeAll(positions, perUnit, ranges, places.get(), offsets))
        return false;
    std::vector<size_t> start(regions_ + 1, 0);
    size_t total = 0;
    for (size_t g = 0; g < regions_; ++g) {
        start[g] = total;
        for (size_t r = 0; r < ranges.count; ++r)
            total += std::exchange(offsets[r * regions_ + g], total);
    }
    start[regions_] = total;
    auto items = std::make_unique_for_overwrite<Item[]>(total);
    forEachIndex(ranges.count, ranges.threads(), [&](size_t r) {
        size_t* next = &offsets[r * regions_];
        for (size_t j = ranges.begin(r); j < ranges.end(r); ++j)
            if (const Place& place = places[j]; place.bucket != kNoBucket)
                items[next[place.bucket >> regionShift_]++] = {place, static_cast<int32_t>(j)};
    });
    places.reset();
    begins_ = std::make_unique_for_overwrite<uint32_t[]>(bucketCount + 1);
    entries_ = std::make_unique_for_overwrite<Entry[]>(total);
    forEachIndex(regions_, ranges.threads(),
                 [&](size_t g) { sortRegion(positions, items.get(), g, start[g], start[g + 1]); });
    begins_[bucketCount] = static_cast<uint32_t>(total);
    return true;
}

// Each position's place (bucket kNoBucket when not finite); perRegion counts each range's
// positions by region.
bool Grid::placeAll(const std::vector<Vector3>& positions, double perUnit, const Ranges& ranges,
                    Place* places, std::vector<size_t>& perRegion) const {
    perRegion.assign(ranges.count * regions_, 0);
    std::vector<uint8_t> outside(ranges.count, 0);
    forEachIndex(ranges.count, ranges.threads(), [&, perUnit](size_t r) {
        size_t* count = &perRegion[r * regions_];
        for (size_t j = ranges.begin(r); j < ranges.end(r); ++j) {
            const Vector3& p = positions[j];
            places[j].bucket = kNoBucket;
            if (!isFinite(p))
                continue; // a non-finite coordinate never matches a finite T
            Cell c;
            if (!cellOf(p.x, perUnit, c.x) || !cellOf(p.y, perUnit, c.y) ||
                !cellOf(p.z, perUnit, c.z)) {
                outside[r] = 1;
                return;
            }
            places[j] = placeOf(c);
            ++count[places[j].bucket >> regionShift_];
        }
    });
    return std::find(outside.begin(), outside.end(), 1) == outside.end();
}

// Region g's items, by ascending index, counted and placed by bucket, and their cells' bits set:
// the region's buckets, words and entries (from `first` to `last`) are its own.
void Grid::sortRegion(const std::vector<Vector3>& positions, const Item* items, size_t g,
                      size_t first, size_t last) {
    const size_t bucketBegin = g << regionShift_;
    const size_t bucketCount = size_t{1} << regionShift_;
    std::vector<uint32_t> next(bucketCount, 0);
    for (size_t i = first; i < last; ++i) {
        const Place& place = items[i].place;
        ++next[place.bucket - bucketBegin];
        occupied_[place.filter >> 6] |= uint64_t{1} << (place.filter & 63);
    }
    auto at = static_cast<uint32_t>(first);
    for (size_t b = 0; b < bucketCount; ++b) {
        begins_[bucketBegin + b] = at;
        at += std::exchange(next[b], at);
    }
    for (size_t i = first; i < last; ++i) {
        if (i + kAhead < last)
            __builtin_prefetch(&positions[static_cast<size_t>(items[i + kAhead].index)]);
        const Vector3& p = positions[static_cast<size_t>(items[i].index)];
        entries_[next[items[i].place.bucket - bucketBegin]++] = {p.x, p.y, p.z, items[i].index};
    }
}

// The cells that can hold a position within T of `value` on one axis. A position p with
// |value - p| < T lies in (value - T, value + T); rounding is monotone and p is representable,
// so p's cell lies between the cells of the rounded bounds. Cells beyond the grid's range
// hold nothing, so the span is clamped to it; false when it misses the range altogether.
bool cellSpan(float value, double tolerance, double perUnit, int64_t& lo, int64_t& hi) {
    double v = value;
    double first = std::floor((v - tolerance) * perUnit);
    double last = std::floor((v + tolerance) * perUnit);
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

// The search's best so far: the lowest index matched, or the nearest with its squared distance.
struct Best {
    int32_t index = -1;
    double squared = 0;
};

// Takes the bucket's positions within T of `stored` into `best` by the rule.
template <Rule rule>
void scanBucket(const Grid& grid, uint32_t b, const Vector3& stored, float tolerance, Best& best) {
    auto [begin, end] = grid.bucket(b);
    // indices ascend within a bucket: its first match is its lowest
    for (const Grid::Entry* e = begin; e != end; ++e) {
        const Vector3 p{e->x, e->y, e->z};
        if constexpr (rule == Rule::First) {
            if (best.index >= 0 && e->index >= best.index)
                break;
            if (matches(stored, p, tolerance)) {
                best.index = e->index;
                break;
            }
        } else if (matches(stored, p, tolerance)) {
            const double squared = squaredDistance(stored, p);
            if (best.index < 0 || squared < best.squared ||
                (squared == best.squared && e->index < best.index))
                best = {e->index, squared};
        }
    }
}

// The cells around a stored position that can hold a position within T of it.
struct Span {
    int64_t x0, x1, y0, y1, z0, z1;
    size_t cells() const {
        return static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1) *
               static_cast<size_t>(z1 - z0 + 1);
    }
    template <class Visit> void forEachCell(const Visit& visit) const {
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t z = z0; z <= z1; ++z)
                    visit(Cell{x, y, z});
    }
};

// False when no cell of the grid can hold a match (a coordinate not finite or off the grid).
bool spanOf(const Vector3& stored, float tolerance, Span& span) {
    if (!isFinite(stored))
        return false;
    const double t = tolerance;
    const double perUnit = cellsPerUnit(tolerance);
    return cellSpan(stored.x, t, perUnit, span.x0, span.x1) &&
           cellSpan(stored.y, t, perUnit, span.y0, span.y1) &&
           cellSpan(stored.z, t, perUnit, span.z0, span.z1);
}

// One stored position's match, its look-ups one after another.
template <Rule rule> int32_t findMatch(const Grid& grid, const Vector3& stored, float tolerance) {
    Span span;
    if (!spanOf(stored, tolerance, span))
        return -1;
    Best best;
    span.forEachCell([&](const Cell& cell) {
        if (grid.mayHold(cell))
            scanBucket<rule>(grid, grid.bucketOf(cell), stored, tolerance, best);
    });
    return best.index;
}

// The matches of stored[begin, end) into map. Each look-up waits on the one before it (the
// filter word, the bucket's bounds, its positions), so a group of stored positions goes through
// each step together: the group's fetches of a step overlap, rather than one miss at a time.
template <Rule rule>
void findMatches(const Grid& grid, const std::vector<Vector3>& stored, float tolerance,
                 size_t begin, size_t end, int32_t* map) {
    constexpr size_t kGroup = 16;
    constexpr size_t kMaxCells = 27; // three a side: the most that rounding leaves in a span
    Span spans[kGroup];
    bool grouped[kGroup];
    uint32_t buckets[kGroup * kMaxCells];
    size_t firstBucket[kGroup + 1];
    for (size_t base = begin; base < end; base += kGroup) {
        const size_t count = std::min(kGroup, end - base);
        for (size_t q = 0; q < count; ++q) {
            grouped[q] =
                spanOf(stored[base + q], tolerance, spans[q]) && spans[q].cells() <= kMaxCells;
            if (grouped[q])
                spans[q].forEachCell([&](const Cell& cell) { grid.prefetchFilter(cell); });
        }
        size_t found = 0;
        for (size_t q = 0; q < count; ++q) {
            firstBucket[q] = found;
            if (grouped[q])
                spans[q].forEachCell([&](const Cell& cell) {
                    if (!grid.mayHold(cell))
                        return;
                    buckets[found] = grid.bucketOf(cell);
                    grid.prefetchBounds(buckets[found++]);
                });
        }
        firstBucket[count] = found;
        for (size_t i = 0; i < found; ++i)
            grid.prefetchEntries(buckets[i]);
        for (size_t q = 0; q < count; ++q) {
            if (!grouped[q]) { // no match, or a span beyond the group's room
                map[base + q] = findMatch<rule>(grid, stored[base + q], tolerance);
                continue;
            }
            Best best;
            for (size_t i = firstBucket[q]; i < firstBucket[q + 1]; ++i)
                scanBucket<rule>(grid, buckets[i], stored[base + q], tolerance, best);
            map[base + q] = best.index;
        }
    }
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
    if (!grid.build(positions, cellsPerUnit(tolerance)))
        return fullScan<rule>(positions, stored, tolerance);
    // Each entry reads only the finished grid: ranges of them run side by side.
    std::vector<int32_t> map(stored.size(), -1);
    forEachRange(stored.size(), kMinQueriesPerThread, [&](size_t begin, size_t end) {
        findMatches<rule>(grid, stored, tolerance, begin, end, map.data());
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
