#pragma once
// The four file dialogs. Each starts with ShellState::filePath as its file name, writes the
// chosen path back into it and then runs the chosen file's command (chosen_files.h).

#include "app/chosen_files.h"

class QWidget;

namespace kalvex {

// 0 when a file was chosen with an accepted extension and its command ran, -1 when the dialog was
// cancelled or the extension refused.
int openObjDialog(QWidget* owner, FileCommandContext& context);
int saveObjDialog(QWidget* owner, FileCommandContext& context);
int openMtDialog(QWidget* owner, FileCommandContext& context);
int saveMtDialog(QWidget* owner, FileCommandContext& context);
// The glTF export's save dialog (".gltf", ".glb").
int exportGltfDialog(QWidget* owner, FileCommandContext& context);

// The glTF/FBX import's open dialog (".gltf", ".glb", ".fbx").
int importSceneDialog(QWidget* owner, FileCommandContext& context);

// Shows one dialog; true with filePath and fileTitle set when a file was chosen.
bool chooseFile(QWidget* owner, FileDialogKind kind, ShellState& shell);

} // namespace kalvex
