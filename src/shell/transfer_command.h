#pragma once
// "別の形状へ転送(&T)...": the list, made on model 1, carried to another OBJ mesh (another
// topology) and saved as a list; then, if the user wants, the mesh and the list opened.

#include "shell/file_commands.h"

#include <string>

namespace kalvex {

// Model 1 has positions and the list is not empty.
bool canTransfer(const MorphDocument& doc);

// The refusals both carries of the list (this transfer and the retarget) make before reading:
// nothing to carry, a target that is not an OBJ, a list path that is not an .lmt. False after
// its box.
bool mayCarryList(FileCommandContext& context, const std::string& targetPath,
                  const std::string& listPath);

// Reads the OBJ at targetPath, transfers every record of the list from model 1 to it (by index,
// or by position where the record's "位置で適用" is on; the panel's 距離 as the tolerance
// factor), writes the result to listPath (.lmt) and appends the report to the information log.
// Failures show a box owned by the view and write nothing. True when the list was written.
bool transferListToFile(FileCommandContext& context, const std::string& targetPath,
                        const std::string& listPath);

// Loads targetPath as model 1 and listPath as the list, as the open commands do; the current
// slot becomes model 1. A list with unsaved changes is settled first (mayReplaceChangedList);
// false, with nothing opened, when the user keeps it. The panel refreshes (0, then 1) are the
// caller's.
bool openTransferred(FileCommandContext& context, const std::string& targetPath,
                     const std::string& listPath);

} // namespace kalvex
