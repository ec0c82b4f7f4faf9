// kalvex-cli apply BASE.obj MT_FILE... -o OUT.obj [--weight W]... [--by-position] [--distance F]:
// the application with "選択MTのみ適用" off, every record taking part with its weight.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "formats/mtl_writer.h"
#include "formats/obj_writer.h"
#include "formats/omt_format.h"
#include "operations/record_operations.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

using ApplyOptions = BaseAndMorphOptions;

void runApply(CLI::App& command, const ApplyOptions& options) {
    checkBaseAndMorphFiles(options.files, "apply");
    const std::string& basePath = options.files[0];
    if (!hasExtension(options.output, ".obj"))
        fail(options.output + ": the output must be an .obj file");

    MorphTargetList records = readMorphTargetFilesOrFail(options.files, 1);
    const size_t count = records.size();
    checkWeightCount(command, options.weights.size(), count);

    // The result is written from the base itself: nothing reads normals, links or a second model.
    CModel base;
    readUsableObjOrFail(base, basePath);
    base.positions = orFail(command, [&] {
                         return operations::apply({.base = base,
                                                   .baseLabel = basePath,
                                                   .records = std::move(records),
                                                   .weights = options.weights,
                                                   .byPosition = options.byPosition,
                                                   .distanceFactor = options.distance,
                                                   .wording = operations::batchToolWording()});
                     }).positions;

    FileResult written = writeObj(base, options.output);
    printWarnings(written);
    if (!written)
        fail(written.error);
    // The OBJ names the base's library: it goes beside the output unless one is there already.
    if (FileResult library = writeMtlBeside(base, options.output); !library)
        std::cerr << "kalvex-cli: warning: " << library.error << "\n";
    std::cout << "wrote " << options.output << " (" << base.positions.size() << " vertices, "
              << morphTargetCount(count) << " applied)\n";
}

} // namespace

void addApplyCommand(CLI::App& app) {
    auto options = std::make_shared<ApplyOptions>();
    CLI::App* command = app.add_subcommand(
        "apply", "Apply every record of the morph-target files to BASE.obj and write the result");
    addBaseAndMorphOptions(*command, *options, "the .obj file to write",
                           "one weight for every record, or one per record in order (default 1)");
    command->callback([command, options] {
        runApply(*command, *options);
        throw CliExit{0};
    });
}

} // namespace kalvex::cli
