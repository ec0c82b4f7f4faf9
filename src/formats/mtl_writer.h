#pragma once
// MTL material-library writer, the counterpart of mtl_reader.h: per material except the
// catch-all "(NoName)" a newmtl line, Ka, Kd and Ks (three numbers each, "%f") and Ns on the
// file's 0..1000 scale; LF line ends.

#include "formats/file_result.h"
#include "model/model.h"

#include <string>

namespace kalvex {

std::string mtlText(const CModel& model);
// Saves atomically, as the OBJ writer does.
FileResult writeMtl(const CModel& model, const std::string& path);

} // namespace kalvex
