/*
 * Makes names fit for one-line statements and for reports. One byte test decides for the check,
 * the replacement and the escape, so hasControlCharacters is true exactly when writtenName would
 * change the name.
 */
#include "formats/name_text.h"

#include <algorithm>

namespace kalvex {
namespace {

// A tab ends no line, and the readers keep it inside a name.
bool isControl(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the < 0x20 test without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

} // namespace

bool hasControlCharacters(std::string_view name) {
    return std::any_of(name.begin(), name.end(), isControl);
}

std::string writtenName(std::string_view name) {
    std::string out(name);
    std::replace_if(out.begin(), out.end(), isControl, ' ');
    return out;
}

std::string escapedName(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : name) {
        if (!isControl(c) && c != '\t') {
            out += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : "";
        // High digit first: byte 0x1B gives \x1b.
        if (c != '\n' && c != '\r' && c != '\t')
            out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    }
    return out;
}

std::string writtenLibraryName(std::string_view library) {
    // Either separator counts: "maps\a.mtl" gives "a.mtl", and a name ending in one gives an empty
    // string.
    const size_t slash = library.find_last_of("/\\");
    return writtenName(slash == std::string_view::npos ? library : library.substr(slash + 1));
}

void warnOfReplacedNames(FileResult& result, const std::string& path) {
    result.warnings.push_back(path + ": names with control characters (line ends) are written "
                                     "with a space in their place");
}

} // namespace kalvex
