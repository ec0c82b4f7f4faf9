/*
 * Cuts text into consecutive views that end just after a newline, except perhaps the last; they
 * borrow the caller's buffer.
 */
#include "formats/chunked_text.h"

#include <cstring>

namespace kalvex {

std::vector<std::string_view> wholeLineChunks(std::string_view text, size_t chunkBytes) {
    std::vector<std::string_view> chunks;
    size_t begin = 0;
    // With zero, end - 1 below would wrap at the start.
    chunkBytes = std::max<size_t>(chunkBytes, 1);
    while (begin < text.size()) {
        size_t end = std::min(text.size(), begin + chunkBytes);
        if (end < text.size()) {
            // Starts at the chunk's last byte, so "ab\ncd" with 3 stays cut at 3.
            const void* newline = std::memchr(text.data() + end - 1, '\n', text.size() - end + 1);
            end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text.data()) + 1
                          : text.size();
        }
        chunks.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return chunks;
}

} // namespace kalvex
