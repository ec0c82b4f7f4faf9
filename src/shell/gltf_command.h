#pragma once
// "glTF形式で書き出し(&G)...": model 1 with every record of the list, each at the weight the
// panel last gave it, to a .gltf or .glb file.

#include "shell/file_commands.h"

namespace kalvex {

// Model 1 has positions and the list is not empty.
bool canExportGltf(const MorphDocument& doc);
// Writes the file at `path`; "No Data Exist." when there is nothing to export, "File Save
// Error" with the reason when the export fails. True when the file was written.
bool exportGltfFile(FileCommandContext& context, const std::string& path);

} // namespace kalvex
