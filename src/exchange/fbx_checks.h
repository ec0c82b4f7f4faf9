#pragma once
// Checks of an FBX file's structure (binary and text) before the FBX library reads it, for what
// it could not survive: scopes nested deep enough to exhaust the stack, models whose parent links
// form a cycle (a model its own parent), and arrays that declare more values than their bytes can
// hold (a zlib stream expands at most about 1032:1; a text array's "*N" cannot exceed the file).
// Kept apart from the import so that any FBX reader can be guarded by it.

#include "formats/file_result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvex {

// The deepest nesting of FBX nodes (scopes) that is read.
constexpr size_t kMaxFbxDepth = 256;

// Success when nothing above is found; structure the check cannot follow is left to the reader.
FileResult checkFbxStructure(std::string_view bytes, const std::string& where);

} // namespace kalvex
