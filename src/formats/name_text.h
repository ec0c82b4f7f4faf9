#pragma once
// Names as our text formats can hold them. A name is written on one line after its keyword
// (OBJ g, usemtl, mtllib; MTL newmtl; .omt/.lmt morphtarget, source, target): a line end or
// another control character in it would end the line and start a statement of its own, so the
// writers put a space in its place and say so once per file. Reports escape them instead.

#include "formats/file_result.h"

#include <string>
#include <string_view>

namespace kalvex {

// C0 control characters but the tab, and DEL (bytes of UTF-8 and Shift_JIS text are never
// these).
bool hasControlCharacters(std::string_view name);
// The name with a space in place of each control character.
std::string writtenName(std::string_view name);
// The name with each control character escaped: \n, \r, \t, else \xHH.
std::string escapedName(std::string_view name);
// The mtllib name an OBJ is written with: only the file name (the library is written beside
// the OBJ), control characters replaced.
std::string writtenLibraryName(std::string_view library);
// Adds to `result`, once, the warning that names of `path` had control characters replaced.
void warnOfReplacedNames(FileResult& result, const std::string& path);

} // namespace kalvex
