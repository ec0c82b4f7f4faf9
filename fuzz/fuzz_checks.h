#pragma once
// What every fuzz target checks with: a failed check aborts, so that libFuzzer keeps the input.

#include "morph/morph_target.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kalvex::fuzz {

inline void check(bool condition) {
    if (!condition)
        std::abort();
}

// Whether every index lies in [0, size).
template <class Indices> bool inside(const Indices& indices, size_t size) {
    for (int32_t index : indices)
        if (index < 0 || static_cast<size_t>(index) >= size)
            return false;
    return true;
}

// The same bits in every field (== would take a NaN read from a file for a difference).
template <class T> bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
inline bool sameRecord(const MorphTarget& a, const MorphTarget& b) {
    return a.name == b.name && a.source == b.source && a.target == b.target &&
           a.basept == b.basept && std::memcmp(&a.weight, &b.weight, sizeof(float)) == 0 &&
           a.indices == b.indices && sameBits(a.vertices, b.vertices) &&
           sameBits(a.deltas, b.deltas);
}
inline bool sameRecords(const MorphTargetList& a, const MorphTargetList& b) {
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (!sameRecord(a[k], b[k]))
            return false;
    return true;
}

} // namespace kalvex::fuzz
