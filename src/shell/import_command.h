#pragma once
// "glTF/FBXの読み込み(&I)...": a mesh with its morph targets from a .gltf, .glb or .fbx file. The
// mesh goes into the current slot as "OBJデータを開く" puts an OBJ there, the records replace the
// list as "MTデータの読み込み" does, each at the file's default weight; the "*** Import ***"
// report goes to the information log.

#include "shell/file_commands.h"

namespace kalvex {

// Imports the file at `path`. A file that fails to read leaves model and list as they were and
// shows "ファイル読み込みに失敗しました。" with the reason. True when model and list were replaced.
bool runSceneImport(FileCommandContext& context, const std::string& path);

} // namespace kalvex
