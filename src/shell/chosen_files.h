#pragma once
// What happens once a path is in ShellState::filePath: the extension checks of the four file
// dialogs, the drop of files on the main window and the files of the command line. The drop and
// the command line's files say which panel refresh the caller runs next.

#include "shell/file_commands.h"
#include "shell/startup_files.h"

#include <string>
#include <vector>

namespace kalvex {

enum class FileDialogKind {
    OpenObj,
    SaveObj,
    OpenMt,
    SaveMt,
    ExportGltf,
    ImportScene,
    OpenTransferTarget, // the mesh a transfer goes to
    SaveTransferredList,
    OpenWrapTarget, // the character a wrap fits model 1 onto
    OpenLandmarks,  // the wrap's landmark pairs
    SaveFitted,
    SaveLandmarks, // the "ランドマーク" dialog's pairs
};

// The panel refresh after a file was opened.
enum class PanelRefresh {
    None,
    AfterObj,    // refreshPanel(0)
    AfterMt,     // refreshPanel(1)
    AfterImport, // the model, then the list
};

// The extension of filePath decides the command; another extension shows
// "ファイルの拡張子が正しくありません。" (owner: main window) and gives false. True when a command
// ran, whatever its outcome.
bool runChosenFile(FileDialogKind kind, FileCommandContext& context);

// More than one file: the "注意" notice and nothing else. One ".obj", ".omt" or ".lmt" file is
// loaded into the current slot or the list (as "MTデータの読み込み" loads a list), a ".gltf",
// ".glb" or ".fbx" imported into both; any other file is refused in the box of the command line.
// Returns the refresh to run.
PanelRefresh dropFiles(const std::vector<std::string>& paths, FileCommandContext& context);

// Opens one file of the command line: an OBJ into its slot (which becomes the current one), a
// morph target or list into the list; an unsupported extension is reported. Returns the refresh.
PanelRefresh openStartupFile(const StartupOpen& open, FileCommandContext& context);

} // namespace kalvex
