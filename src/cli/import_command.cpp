// kalvex-cli import SCENE.gltf|SCENE.glb|SCENE.fbx -o BASE.obj --targets OUT.lmt [--mesh NAME]:
// a mesh with its morph targets from another tool, as an OBJ (with its MTL) and a list by index.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "exchange/scene_import.h"
#include "formats/atomic_file.h"
#include "formats/lmt_format.h"
#include "formats/mtl_writer.h"
#include "formats/name_text.h"
#include "formats/obj_writer.h"
#include "formats/omt_format.h"
#include "formats/text_scan.h"
#include "morph/reports.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

struct ImportOptions {
    std::string scene;
    std::string output;
    std::string targets;
    std::string mesh;
};

// BASE.obj's name with ".mtl" for its extension.
std::string libraryName(const std::string& objPath) {
    const std::string name(fileNamePart(objPath));
    return name.substr(0, name.size() - 4) + ".mtl";
}

bool hasMaterials(const CModel& model) {
    for (const Material& material : model.materials)
        if (material.name != kNoName)
            return true;
    return false;
}

// The folder a file is to be written in must be there before any file is written, so that a
// missing one does not leave the others written alone.
void checkFolderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        fail(path + ": the folder " + folder.string() + " does not exist");
}

void runImport(const ImportOptions& options) {
    if (!hasSceneExtension(options.scene))
        fail(options.scene + ": not a glTF or FBX file (.gltf, .glb, .fbx)");
    if (!hasExtension(options.output, ".obj"))
        fail(options.output + ": the model must be written as an .obj file");
    if (!hasExtension(options.targets, ".lmt"))
        fail(options.targets + ": the morph targets must be written as an .lmt file");

    SceneImportOptions importOptions;
    importOptions.meshName = options.mesh;
    importOptions.sourceName = std::string(fileNamePart(options.output));
    importOptions.targetName = std::string(fileNamePart(options.scene));
    importOptions.modelName = importOptions.sourceName;
    ImportedScene scene;
    FileResult read = importSceneFile(options.scene, importOptions, scene);
    printWarnings(read);
    if (!read)
        fail(read.error);

    // Everything is made and checked before the first file is written.
    checkFolderOf(options.output);
    checkFolderOf(options.targets);
    // The three are written side by side and put in place together: none is left alone.
    std::vector<FileToWrite> files;
    if (hasMaterials(scene.model)) {
        scene.model.mtlLib = libraryName(options.output);
        const std::string folder =
            options.output.substr(0, options.output.size() - fileNamePart(options.output).size());
        files.push_back({folder + scene.model.mtlLib, {mtlText(scene.model)}});
    }
    files.push_back({options.targets, {lmtText(scene.records)}});
    files.push_back({options.output, objTextPieces(scene.model)});
    if (FileResult written = writeFilesAtomically(files); !written)
        fail(written.error);
    FileResult named = FileResult::success();
    if (hasControlNames(scene.model))
        warnOfReplacedNames(named, options.output);
    if (std::any_of(scene.records.begin(), scene.records.end(),
                    [](const MorphTarget& r) { return hasControlNames(r); }))
        warnOfReplacedNames(named, options.targets);
    printWarnings(named);
    std::cout << withUnixLineEnds(importReport(scene));
}

} // namespace

void addImportCommand(CLI::App& app) {
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command = app.add_subcommand(
        "import", "Read a mesh with its morph targets from glTF 2.0 or FBX into an OBJ model "
                  "and a list of morph targets by vertex index");
    command->add_option("scene", options->scene, "the .gltf, .glb or .fbx file to read")
        ->required();
    command
        ->add_option("-o,--output", options->output,
                     "the .obj file to write (its materials go to an .mtl of the same name)")
        ->required();
    command->add_option("--targets", options->targets, "the .lmt file to write")->required();
    command->add_option("--mesh", options->mesh,
                        "the mesh to read, by its glTF mesh name or FBX mesh or model name "
                        "(default: the first mesh with morph targets)");
    command->callback([options] { runImport(*options); });
}

} // namespace kalvex::cli
