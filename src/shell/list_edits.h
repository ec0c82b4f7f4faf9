#pragma once
// The commands of the menu "モーフ(&M)" on the document, without the widgets: undo and redo of
// the list, renaming, duplicating and moving the selected record, mirroring it (across x = 0),
// splitting it and recording the current shape of "MT_Applied". Each command changes the list
// through the document's list session (undo, redo, the saved point), selects the new record,
// applies as the panel does and appends its report to the information log. The panel refresh is
// the caller's.

#include "shell/file_commands.h"

#include <string>

namespace kalvex {

enum class ListEdit { Undo, Redo, Rename, Duplicate, MoveUp, MoveDown, Mirror, Split, Combine };

// Whether the command can act now (the menu greys it otherwise).
bool listEditAvailable(const WindowDocument& doc, ListEdit edit);

// Each returns true when the list changed; an unavailable command does nothing.
bool undoListEdit(FileCommandContext& context);
bool redoListEdit(FileCommandContext& context);
// Refuses a name that is empty, blank or has a line break (isUsableMorphTargetName); the same name
// changes nothing.
bool renameSelectedMT(FileCommandContext& context, const std::string& name);
bool duplicateSelectedMT(FileCommandContext& context);
// offset -1: up, +1: down.
bool moveSelectedMT(FileCommandContext& context, int offset);
bool mirrorSelectedMT(FileCommandContext& context);
bool splitSelectedMT(FileCommandContext& context, float falloff);
bool addCurrentShapeMT(FileCommandContext& context);

inline constexpr float kDefaultSplitBand = 0.1f;

} // namespace kalvex
