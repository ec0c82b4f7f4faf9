#pragma once
// Wavefront OBJ reader.
//
// Supported: v, vn, vt (up to three numbers; missing ones are 0), f with tokens v, v/vt, v//vn
// or v/vt/vn (1-based or negative indices; the first token fixes the shape of the line), g and
// usemtl with the rest of the line as the name (spaces kept), mtllib (the material library, read
// from the OBJ's folder between the two passes). Statements are told apart by their first
// character only (and "v..." by the second), so usemap selects a material and mg names a
// library. Faces keep all their corners; nothing is triangulated.
// Not supported: vp (the read fails, naming the line); every other statement is ignored.
//
// Lenient where the file is broken, and says so: a face with an index outside its table is left
// out (one warning with the count and the first line), a bare v/vn/vt adds a zero record, an f
// without tokens adds nothing, a bare mtllib names no library, a missing library leaves the
// default colours (a warning). Lines have any length; a NUL byte ends its line.

#include "formats/file_result.h"
#include "model/model.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex {

// Reads the material library named `libName` into the model's materials; problems go to
// `warnings`, as they never make the OBJ read fail.
using MtlLoader = std::function<void(CModel& model, const std::string& libName,
                                     std::vector<std::string>& warnings)>;

// How the text is cut for reading on several threads. The result never depends on it: each
// chunk starts from the counts and the current group and material that the chunks before it
// leave, which the first pass works out.
struct ObjReadOptions {
    int threads = 0;                     // 0: the machine's hardware threads, at most 8
    size_t chunkBytes = size_t{4} << 20; // a chunk is about this long (whole lines)
};

// Fills the model from OBJ text; tables it had before are dropped. `source` names the text in
// messages ("<source>:<line>: ..."). The model's name is left to the caller.
FileResult parseObj(CModel& model, std::string_view text, std::string_view source,
                    const MtlLoader& loadMtl, const ObjReadOptions& options = {});

// Reads the OBJ file at `path`: the model's name is the file-name part of the path; the library
// is looked for in the file's folder under the name as written. On failure the model may be
// partly filled and is to be discarded; when the file cannot be read it is untouched.
FileResult readObj(CModel& model, const std::string& path);

} // namespace kalvex
