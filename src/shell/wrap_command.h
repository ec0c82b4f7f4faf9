#pragma once
// "別のキャラクターへラップ(&L)...": model 1 (the base topology) fitted onto another character's
// OBJ mesh, guided by a landmark pairs file, and saved as an OBJ.

#include "shell/file_commands.h"

#include <string>

namespace kalvex {

// Model 1 has positions.
bool canWrap(const MorphDocument& doc);

// Reads the OBJ at targetPath and the pairs at pairsPath, fits model 1 onto the target, writes
// the fitted model (model 1's faces, texture coordinates, groups and materials) to fittedPath
// with its library beside it, and appends the "*** Wrap ***" report to the information log.
// Failures show a box owned by the view and write nothing. True when the file was written.
bool wrapModelToFile(FileCommandContext& context, const std::string& targetPath,
                     const std::string& pairsPath, const std::string& fittedPath);

} // namespace kalvex
