#pragma once
// Names are byte strings as the files hold them: UTF-8, or Shift-JIS (CP932) from older tools.
// These give the text to show or to put into JSON.

#include <string>
#include <string_view>

namespace kalvex {

// Strict UTF-8, as JSON takes it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);
// The text as it is when it is valid UTF-8, else decoded from CP932; bytes that are neither
// become U+FFFD (ASCII stays), so the result is always valid UTF-8.
std::string displayUtf8(std::string_view text);

} // namespace kalvex
