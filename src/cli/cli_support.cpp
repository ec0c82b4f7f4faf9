#include "cli/cli_support.h"

#include "formats/input_checks.h"
#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "formats/omt_format.h"
#include "model/mesh_preparation.h"

#include <iostream>

namespace kalvex::cli {

void addBaseAndMorphOptions(CLI::App& command, BaseAndMorphOptions& options,
                            const std::string& outputHelp, const std::string& weightHelp) {
    command.add_option("files", options.files, "BASE.obj MT_FILE... (.omt or .lmt)")->required();
    command.add_option("-o,--output", options.output, outputHelp)->required();
    command.add_option("--weight", options.weights, weightHelp)->allow_extra_args(false);
    command.add_flag("--by-position", options.byPosition,
                     "match the stored source positions instead of the vertex indices");
    command.add_option("--distance", options.distance,
                       "tolerance factor of by-position matching (default 0.0001)");
}

void fail(const std::string& message) {
    std::cerr << "kalvex-cli: " << message << "\n";
    throw CliExit{1};
}

void printWarnings(const FileResult& result) {
    for (const std::string& warning : result.warnings)
        std::cerr << "kalvex-cli: warning: " << warning << "\n";
}

void readObjOrFail(CModel& model, const std::string& path) {
    if (!hasExtension(path, ".obj"))
        fail(path + ": not an OBJ file (.obj)");
    FileResult result = readObj(model, path);
    printWarnings(result);
    if (!result)
        fail(result.error);
}

void readUsableObjOrFail(CModel& model, const std::string& path) {
    readObjOrFail(model, path);
    if (FileResult usable = checkModelUsable(model, path); !usable)
        fail(usable.error);
}

void readPreparedObjOrFail(CModel& model, const std::string& path) {
    readUsableObjOrFail(model, path);
    computeFaceNormals(model);
    buildVertexLinks(model);
    computeSmoothNormals(model, false);
}

void checkBaseAndMorphFiles(const std::vector<std::string>& files, const std::string& command) {
    if (files.size() < 2)
        fail(command + " needs BASE.obj and at least one .omt or .lmt file");
    if (!hasExtension(files[0], ".obj"))
        fail(files[0] + ": not an OBJ file (.obj)");
    for (size_t i = 1; i < files.size(); ++i)
        if (!hasExtension(files[i], ".omt") && !hasExtension(files[i], ".lmt"))
            fail(files[i] + ": not a morph-target file (.omt or .lmt)");
}

MorphTargetList readMorphTargetFilesOrFail(const std::vector<std::string>& files, size_t first) {
    MorphTargetList list;
    for (size_t i = first; i < files.size(); ++i) {
        const size_t before = list.size();
        FileResult result = readMorphTargetFile(list, files[i]);
        printWarnings(result);
        if (!result)
            fail(result.error);
        if (FileResult usable = checkMorphTargetsUsable(list, before, files[i]); !usable)
            fail(usable.error);
    }
    return list;
}

std::string morphTargetCount(size_t count) {
    return std::to_string(count) + (count == 1 ? " morph target" : " morph targets");
}

void checkWeightCount(const CLI::App& command, size_t weights, size_t records) {
    if (weights <= 1 || weights == records)
        return;
    std::cerr << "kalvex-cli: " << weights << " --weight values for " << morphTargetCount(records)
              << "; give one for all or one per record\n"
              << command.help();
    throw CliExit{2};
}

} // namespace kalvex::cli
