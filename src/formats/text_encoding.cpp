/*
 * Tests whether bytes are well-formed UTF-8 and makes names displayable. A name that passes is
 * returned unchanged; otherwise it is converted from CP932, with a replacement character for each
 * non-ASCII byte that cannot be converted.
 */
#include "formats/text_encoding.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace kalvex {

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // Lead bytes C0 and C1 are refused above, as they could only encode values below 0x80.
            length = 2, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses overlong forms: E0 80 80 decodes to 0, below the 0x800 that needs three bytes.
        // E3 81 82 gives 0x3042 and passes.
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string displayUtf8(std::string_view name) {
    if (isValidUtf8(name))
        return std::string(name);
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string input(name);
    char* in = input.data();
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char buffer[256];
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t done = static_cast<size_t>(-1);
        if (cd != reinterpret_cast<iconv_t>(-1))
            done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        // E2BIG only means the 256-byte buffer is full, so the loop continues with it emptied. For
        // other errors, or without a converter, one input byte is consumed here, which guarantees
        // the loop ends.
        if (done == static_cast<size_t>(-1) &&
            (cd == reinterpret_cast<iconv_t>(-1) || errno != E2BIG)) {
            const auto c = static_cast<unsigned char>(*in);
            if (c < 0x80)
                out.push_back(*in);
            else
                out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
        }
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    return out;
}

} // namespace kalvex
