// kalvex-cli apply BASE.obj MT_FILE... -o OUT.obj [--weight W]... [--by-position] [--distance F]:
// the application with "選択MTのみ適用" off, every record taking part with its weight.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "operations/file_operations.h"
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
    orFail([&] { operations::checkOutputPath(options.output, operations::OutputKind::Obj); });

    BaseReadAhead baseRead(basePath);
    MorphTargetList records = readMorphTargetFilesOrFail(options.files, 1);
    const size_t count = records.size();
    checkWeightCount(command, options.weights.size(), count);

    // The result is written from the base itself: nothing reads normals, links or a second model.
    CModel base;
    baseRead.take(base);
    operations::ApplyOutput applied = orFail(command, [&] {
        return operations::apply({.base = base,
                                  .baseLabel = basePath,
                                  .records = std::move(records),
                                  .weights = options.weights,
                                  .byPosition = options.byPosition,
                                  .distanceFactor = options.distance,
                                  .wording = operations::batchToolWording()});
    });
    printWarnings(applied.warnings);
    base.positions = std::move(applied.positions);

    // The OBJ names the base's library: it goes beside the output unless one is there already.
    printWarnings(orFail([&] { return operations::writeModel(base, options.output); }));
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
    command->callback([command, options] { runApply(*command, *options); });
}

} // namespace kalvex::cli
