#pragma once
// A landmark pair of a wrap: a vertex of the mesh being fitted and the vertex of the other
// character it goes to.

#include <cstdint>
#include <vector>

namespace kalvex {

// Both 0-based, as the window numbers vertices; `line` is the 1-based line of the PAIRS file it
// was read from (0: not read from a file).
struct LandmarkPair {
    int64_t source = 0;
    int64_t target = 0;
    int32_t line = 0;

    bool operator==(const LandmarkPair&) const = default;
};
using LandmarkPairs = std::vector<LandmarkPair>;

} // namespace kalvex
