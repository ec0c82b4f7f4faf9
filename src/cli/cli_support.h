#pragma once
// What every subcommand does at its boundary: messages, warnings, reading the inputs.

#include "cli/commands.h"
#include "formats/file_result.h"
#include "model/model.h"
#include "morph/morph_target.h"

#include <string>
#include <vector>

namespace kalvex::cli {

// The arguments of the commands that take BASE.obj and morph-target files: apply, export-gltf.
struct BaseAndMorphOptions {
    std::vector<std::string> files; // BASE.obj MT_FILE...
    std::string output;
    std::vector<float> weights;
    bool byPosition = false;
    float distance = 0.0001f;
};
// Declares those arguments on `command`, with the help texts that differ between the commands.
void addBaseAndMorphOptions(CLI::App& command, BaseAndMorphOptions& options,
                            const std::string& outputHelp, const std::string& weightHelp);

// "kalvex-cli: <message>" on stderr, then exit status 1 (the work failed, nothing written).
[[noreturn]] void fail(const std::string& message);
// Each warning as "kalvex-cli: warning: …" on stderr.
void printWarnings(const FileResult& result);
// Reads an OBJ as the GUI's load does, refusing other extensions; fails on a read error.
void readObjOrFail(CModel& model, const std::string& path);
// readObjOrFail, refusing a model without vertices (input_checks.h), for the commands that make
// something from it.
void readUsableObjOrFail(CModel& model, const std::string& path);
// readUsableObjOrFail, then the mesh preparation of the load command.
void readPreparedObjOrFail(CModel& model, const std::string& path);
// BASE.obj followed by at least one .omt or .lmt file, for `command`.
void checkBaseAndMorphFiles(const std::vector<std::string>& files, const std::string& command);
// Every record of files[first...], in order, as the GUI's load commands read them; a file
// without morph-target data fails (input_checks.h).
MorphTargetList readMorphTargetFilesOrFail(const std::vector<std::string>& files, size_t first);
// "1 morph target", "2 morph targets".
std::string morphTargetCount(size_t count);
// One --weight for all records or one per record; otherwise exit 2 with the usage.
void checkWeightCount(const CLI::App& command, size_t weights, size_t records);

} // namespace kalvex::cli
