#pragma once
// The file name a save dialog proposes: what is saved, with the dialog's own extension, in the
// folder of the last file of any dialog or drop. Never the last file itself, which after "MT作成"
// is the target mesh that a Return would overwrite.

#include "morph/window_document.h"
#include "shell/chosen_files.h"
#include "shell/shell_state.h"

#include <string>

namespace kalvex {

// SaveObj: the current model's name with ".obj" (model 2 after "MT作成" is "MT_Applied").
// SaveMt: the list's file name with ".lmt" when the list came from or went to one, else the
// selected record's name with ".omt"; `wholeList` asks for the list: the list's file name or the
// selected record's name with ".lmt". ExportGltf: model 1's name with ".gltf".
// SaveTransferredList: the last file's (the transfer's target mesh) name with ".lmt". SaveFitted:
// model 1's name with "_fitted.obj". SaveLandmarks: model 1's name with "_landmarks.txt". Open
// dialogs
// propose the last file; a save with nothing named, the last file's name with the dialog's
// extension (empty without a last file). A '/' in a name becomes '_'.
std::string proposedSavePath(FileDialogKind kind, const WindowDocument& doc,
                             const ShellState& shell, bool wholeList = false);

} // namespace kalvex
