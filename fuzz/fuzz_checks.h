#pragma once
// What every fuzz target checks with: a failed check aborts, so that libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

} // namespace kalvex::fuzz
