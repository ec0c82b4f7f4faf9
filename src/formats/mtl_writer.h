#pragma once
// MTL material-library writer: one "newmtl" per named material with Ka, Kd and Ks (three
// numbers each, "%f") and Ns (the shininess back on the 0..1000 scale), so that the reader gives
// the same colours back. The catch-all "(NoName)" is left out (it stands for no definition).

#include "formats/file_result.h"
#include "model/model.h"

#include <string>

namespace kalvex {

// The library's text.
std::string mtlText(const CModel& model);

// Writes the library the model names (its mtlLib) beside the OBJ file at `objPath`, when the
// model names one and no file of that name is there: an existing library is never replaced.
// A name with a folder in it is not written either (the file would land outside the OBJ's
// folder). Success also when nothing had to be written.
FileResult writeMtlBeside(const CModel& model, const std::string& objPath);
// Writes the library to `path` atomically, replacing what is there (for files made anew).
FileResult writeMtl(const CModel& model, const std::string& path);

} // namespace kalvex
