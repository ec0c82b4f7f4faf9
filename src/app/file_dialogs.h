#pragma once
// The file dialogs. An open dialog starts with ShellState::filePath as its file name, a save
// dialog with the name proposed_names.h gives; each writes the chosen path back into filePath
// and then runs the chosen file's command (chosen_files.h).

#include "shell/chosen_files.h"

class QWidget;

namespace kalvex {

// True when a file was chosen with an accepted extension and its command ran, false when the
// dialog was cancelled or the extension refused.
bool openObjDialog(QWidget* owner, FileCommandContext& context);
bool saveObjDialog(QWidget* owner, FileCommandContext& context);
bool openMtDialog(QWidget* owner, FileCommandContext& context);
// `wholeList`: the list is to be saved (the unsaved-list question), the proposal is an .lmt.
bool saveMtDialog(QWidget* owner, FileCommandContext& context, bool wholeList = false);
// The glTF export's save dialog (".gltf", ".glb").
bool exportGltfDialog(QWidget* owner, FileCommandContext& context);

// The glTF/FBX import's open dialog (".gltf", ".glb", ".fbx").
bool importSceneDialog(QWidget* owner, FileCommandContext& context);

// Shows one dialog starting in the folder of `proposed` with its name, the filter of its
// extension selected; true with filePath and fileTitle set when a file was chosen.
bool chooseFile(QWidget* owner, FileDialogKind kind, ShellState& shell,
                const std::string& proposed);

} // namespace kalvex
