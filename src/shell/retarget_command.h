#pragma once
// "別のキャラクターへリターゲット(&G)...": the list, made on model 1, carried to another character
// of the same topology and saved as a list; then, as after the transfer, the mesh and the list
// opened if the user wants (openTransferred).

#include "shell/file_commands.h"

#include <string>

namespace kalvex {

// Model 1 has positions and the list is not empty.
bool canRetarget(const MorphDocument& doc);

// Reads the OBJ at targetPath, retargets every record of the list from model 1 to it in the
// local space with the neighbourhoods' linear maps (by index, or by position where the record's
// "位置で適用" is on; the panel's 距離 as the tolerance factor), writes the result to listPath
// (.lmt) and appends the report to the information log. Failures (a target of another topology
// among them) show a box owned by the view and write nothing. True when the list was written.
bool retargetListToFile(FileCommandContext& context, const std::string& targetPath,
                        const std::string& listPath);

} // namespace kalvex
