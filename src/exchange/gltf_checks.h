#pragma once
// Checks of a glTF's JSON before tinygltf reads it, for what the library would take in silently
// or could not survive: nesting deep enough to exhaust the stack in its recursive conversion, a
// GLB or asset version other than 2, and object indices that do not fit its int (2^31 wraps to a
// negative "none", -5 reads as "no indices"). Internal to the glTF import.

#include "formats/file_result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex {

// The deepest nesting of JSON arrays and objects that is read.
constexpr size_t kMaxGltfJsonDepth = 256;

// The deepest nesting of arrays and objects in `json`, counting no bracket inside a string; it
// stops counting past `limit`.
size_t jsonDepth(std::string_view json, size_t limit);

// The JSON chunk of a GLB, checked for version 2 and to lie inside the file; bytes that are no
// GLB at all give an empty chunk and success (the library says why).
FileResult glbJsonChunk(std::string_view bytes, const std::string& where, std::string_view& json);

// The checks above on the JSON text, and the URIs of its buffers that are not data URIs,
// percent-decoded (the only files besides itself that a glTF may have read).
FileResult checkGltfJson(std::string_view json, const std::string& where,
                         std::vector<std::string>& bufferFiles);

// The library's error in a form fit to show: lines cut short (a data URI is not echoed whole),
// at most a few of them.
std::string tidyLibraryError(const std::string& error);

} // namespace kalvex
