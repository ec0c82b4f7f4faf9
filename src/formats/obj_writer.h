#pragma once
// Wavefront OBJ writer: positions, texture coordinates (u v only), normals, then the faces group
// by group with a usemtl line wherever the material changes; numbers as "%f" (six decimals),
// indices 1-based, LF line ends. The file names the library the model was read with; writing that
// library is mtl_writer.h's.
//
// The item shape of every face follows the model's tables (v/vt/vn, v/vt, v//vn or v); a face
// that lacks the indices its shape calls for is written with the indices it has. Faces of no
// group are not written.

#include "formats/atomic_file.h"
#include "formats/file_result.h"
#include "model/model.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalvex {

// The file's text.
std::string objText(const CModel& model);
// The same text in pieces, made on up to `threads` threads (0: the machine's, at most 8).
std::vector<std::string> objTextPieces(const CModel& model, int threads = 0);
// The text to be written with files that belong with it (atomic_file.h), made in pieces side by
// side while it is written. `model` must outlive it.
FileToWrite objFileToWrite(const CModel& model, std::string path);

// Saves atomically: an existing file is replaced only by a completely written one.
FileResult writeObj(const CModel& model, const std::string& path);
// Whether a name the OBJ or its library is written with (group, material, mtllib) holds a
// control character (name_text.h).
bool hasControlNames(const CModel& model);

} // namespace kalvex
