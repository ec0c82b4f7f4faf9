// kalvex-cli export-gltf BASE.obj MT_FILE... -o OUT.gltf|OUT.glb [--weight W]... [--by-position]
// [--distance F] [--dense]: the base mesh with one glTF morph target per record.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "formats/omt_format.h"
#include "operations/file_operations.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

using ExportOptions = BaseAndMorphOptions;

// Has to run before BaseReadAhead is built: it ensures that files[0] exists, and it refuses bad
// names before a thread is started for them.
void checkFileNames(const ExportOptions& options) {
    checkBaseAndMorphFiles(options.files, "export-gltf");
    orFail([&] { operations::checkExportGltfPath(options.output); });
}

void runExport(CLI::App& command, const ExportOptions& options) {
    checkFileNames(options);
    // The base is read in the background while this thread reads the morph-target files. If one of
    // the next two calls throws, the destructor waits for the thread and the base's own messages
    // are not printed.
    BaseReadAhead baseRead(options.files[0]);
    MorphTargetList list = readMorphTargetFilesOrFail(options.files, 1);
    // Needs the records but not the base, so a wrong number of weights is refused without waiting
    // for take().
    checkWeightCount(command, options.weights.size(), list.size());

    CModel base;
    // Blocks until the base is read, then prints its warnings, which therefore follow those of the
    // morph-target files.
    baseRead.take(base);
    // spentBase points to the same model as .base, handing it over for the operation to change.
    // Below this call only the returned warnings and summary are used, so keep later code from
    // reading base.
    const operations::ExportGltfOutput exported = orFail(command, [&] {
        return operations::exportGltfFile({.base = base,
                                           .baseLabel = options.files[0],
                                           .records = list,
                                           .path = options.output,
                                           .weights = options.weights,
                                           .byPosition = options.byPosition,
                                           .distanceFactor = options.distance,
                                           .dense = options.dense,
                                           .wording = operations::batchToolWording(),
                                           .spentBase = &base});
    });
    printWarnings(exported.warnings);
    const GltfExportSummary& summary = exported.summary;
    std::cout << "wrote " << options.output << " (" << summary.vertices << " vertices, "
              << summary.triangles << " triangles, " << summary.primitives << " primitives, "
              << morphTargetCount(summary.targets) << ")\n";
}

} // namespace

void addExportGltfCommand(CLI::App& app) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command = app.add_subcommand(
        "export-gltf",
        "Write BASE.obj as glTF 2.0 with one morph target per record of the morph-target files");
    addBaseAndMorphOptions(
        *command, *options, "the .gltf or .glb file to write",
        "default weight of every record, or one per record in order (default: the weights an "
        "imported list carries, else 0)");
    // Declared here and not in addBaseAndMorphOptions, because combine shares those arguments and
    // has no such choice.
    command->add_flag("--dense", options->dense,
                      "write every morph target in full (default: sparse where that is smaller)");
    command->callback([command, options] { runExport(*command, *options); });
}

} // namespace kalvex::cli
