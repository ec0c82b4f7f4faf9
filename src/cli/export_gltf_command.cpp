// kalvex-cli export-gltf BASE.obj MT_FILE... -o OUT.gltf|OUT.glb [--weight W]... [--by-position]
// [--distance F]: the base mesh with one glTF morph target per record.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "exchange/gltf_export.h"
#include "formats/omt_format.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

using ExportOptions = BaseAndMorphOptions;

void checkFileNames(const ExportOptions& options) {
    checkBaseAndMorphFiles(options.files, "export-gltf");
    if (!hasGltfExtension(options.output))
        fail(options.output + ": the output must be a .gltf or .glb file");
}

void runExport(CLI::App& command, const ExportOptions& options) {
    checkFileNames(options);
    MorphTargetList list = readMorphTargetFilesOrFail(options.files, 1);
    checkWeightCount(command, options.weights.size(), list.size());
    if (list.empty())
        fail("the morph-target files hold no record");

    CModel base;
    readUsableObjOrFail(base, options.files[0]);

    GltfExportOptions exportOptions;
    exportOptions.byPosition = options.byPosition;
    exportOptions.distanceFactor = options.distance;
    if (options.weights.size() == 1)
        exportOptions.weights.assign(list.size(), options.weights[0]);
    else
        exportOptions.weights = options.weights;
    GltfExportSummary summary;
    FileResult written = exportGltf(std::move(base), list, options.output, exportOptions, summary);
    printWarnings(written);
    if (!written)
        fail(written.error);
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
        "default weight of every record, or one per record in order (default 0)");
    command->callback([command, options] { runExport(*command, *options); });
}

} // namespace kalvex::cli
