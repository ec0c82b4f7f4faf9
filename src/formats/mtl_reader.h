#pragma once
// MTL material-library reader: fills in the colours and shininess of the materials the OBJ file
// selects. Supported: newmtl (by its first character), Ka/Kd/Ks (up to three numbers; the missing
// ones keep their values, alpha is never touched), every N... line (Ns and also Ni) as the
// shininess on the 0..128 scale (value / 1000 * 128). Definitions of materials the OBJ does not
// select go to the one catch-all "(NoName)". Lines before the first definition and all other
// statements (d, illum, maps, comments) are ignored.

#include "formats/file_result.h"
#include "model/model.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvex {

// Applies MTL text to the model's materials.
void parseMtl(CModel& model, std::string_view text);

// The library's path: the folder of `objPath` (up to its last '/') followed by `libName` byte for
// byte.
std::string mtlPath(std::string_view objPath, std::string_view libName);

// Reads the library beside the OBJ file; the error says which file could not be read and why.
FileResult readMtlFile(CModel& model, const std::string& objPath, const std::string& libName);

// 1 when the library was read, -1 when it cannot be opened (nothing in the model changes).
int32_t readMtl(CModel& model, const std::string& objPath, const std::string& libName);

} // namespace kalvex
