#include "base/fixed_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kalvex {

// Below 9e12 the value times 1e6 is exact in a double (24-bit mantissa times 15625 * 2^6), so
// rounding it to an integer (ties to even, as printf in the default rounding mode) gives
// printf's digits; other values go through std::to_chars, which is exact too, only slower.
char* writeFixed6(char* p, float value) {
    double x = value;
    if (!(std::fabs(x) < 9.0e12))
        return std::to_chars(p, p + kFixed6Room, x, std::chars_format::fixed, 6).ptr;
    double scaled = std::fabs(x) * 1.0e6;
    auto units = static_cast<uint64_t>(scaled);
    double fraction = scaled - static_cast<double>(units);
    if (fraction > 0.5 || (fraction == 0.5 && (units & 1u)))
        ++units;
    if (std::signbit(x))
        *p++ = '-';
    p = std::to_chars(p, p + kFixed6Room, units / 1000000u).ptr;
    *p++ = '.';
    auto micro = static_cast<uint32_t>(units % 1000000u);
    for (int digit = 5; digit >= 0; --digit) {
        p[digit] = static_cast<char>('0' + micro % 10u);
        micro /= 10u;
    }
    return p + 6;
}

void appendFixed6(std::string& out, float value) {
    char number[kFixed6Room];
    out.append(number, static_cast<size_t>(writeFixed6(number, value) - number));
}

std::string fixed6(float value) {
    std::string out;
    appendFixed6(out, value);
    return out;
}

} // namespace kalvex
