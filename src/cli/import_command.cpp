// kalvex-cli import SCENE.gltf|SCENE.glb|SCENE.fbx -o BASE.obj --targets OUT.lmt [--mesh NAME]:
// a mesh with its morph targets from another tool, as an OBJ (with its MTL) and a list by index.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "formats/text_scan.h"
#include "morph/reports.h"
#include "operations/file_operations.h"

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

void runImport(const ImportOptions& options) {
    // The scene is checked before the two outputs, so its message wins when both are wrong; all
    // three paths are checked before the scene is read.
    orFail([&] { operations::checkScenePath(options.scene); });
    orFail([&] { operations::checkImportOutputPaths(options.output, options.targets); });

    // objName comes from the output path and not from the scene, so the name inside the model
    // follows the file being written.
    operations::ImportOutput imported = orFail([&] {
        return operations::importScene({.path = options.scene,
                                        .meshName = options.mesh,
                                        .objName = std::string(fileNamePart(options.output))});
    });
    // Printed before writing starts, so what the read had to say is seen even if the write is
    // refused.
    printWarnings(imported.warnings);
    // Writing returns warnings of its own, which make a second batch. A refusal inside orFail
    // leaves the function, so the report below is printed only after the outputs are written.
    printWarnings(orFail(
        [&] { return operations::writeImport(imported.scene, options.output, options.targets); }));
    std::cout << withUnixLineEnds(imported.report);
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
    // The command is not captured, unlike in the subcommands that print their usage: runImport
    // uses the orFail without a command, so its refusals end with status 1.
    command->callback([options] { runImport(*options); });
}

} // namespace kalvex::cli
