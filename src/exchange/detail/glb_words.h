#pragma once
// The little-endian words of a GLB container and the placeholder URI that lets tinygltf take a
// buffer whose bytes we hold ourselves. Internal to the glTF reader and writer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvex {

// tinygltf takes neither a buffer without data nor an empty data URI.
inline constexpr std::string_view kPlaceholderBufferUri =
    "data:application/octet-stream;base64,AAAAAA==";

// The caller has checked that four bytes lie at `at`.
inline uint32_t glbWord(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (int k = 3; k >= 0; --k)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(k)]);
    return value;
}

inline void appendGlbWord(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

} // namespace kalvex
