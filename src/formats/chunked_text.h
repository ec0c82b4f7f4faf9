#pragma once
// What the readers of large line-oriented texts (OBJ, .omt, .lmt) share to read on several
// threads: the text cut into chunks of whole lines, and tables sized once from a first pass's
// counts, to be filled in place by the chunks of the second.

#include "base/parallel_for.h"
#include "formats/text_scan.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace kalvex {

// The text in order as chunks of whole lines of about `chunkBytes` each (a chunk ends after a
// line feed, or at the end of the text); an empty text has none.
std::vector<std::string_view> wholeLineChunks(std::string_view text, size_t chunkBytes);

// Exactly `size` entries, to be overwritten in place by the chunks; the memory is mapped by
// several threads first. Entries the table already has are kept.
template <class T> void sizeForFilling(std::vector<T>& table, size_t size, int threads) {
    table.reserve(size);
    constexpr size_t kSlice = size_t{8} << 20;
    char* bytes = reinterpret_cast<char*>(table.data() + table.size());
    const size_t total = (table.capacity() - table.size()) * sizeof(T);
    forEachIndex((total + kSlice - 1) / kSlice, threads, [&](size_t i) {
        prefaultForWriting(bytes + i * kSlice, std::min(kSlice, total - i * kSlice));
    });
    table.resize(size);
}

} // namespace kalvex
