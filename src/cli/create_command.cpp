// kalvex-cli create SOURCE.obj TARGET.obj -o OUT.omt [--distance F]: the panel's "MT作成".
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "morph/reports.h"
#include "operations/file_operations.h"
#include "operations/record_operations.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

struct CreateOptions {
    std::vector<std::string> models;
    std::string output;
    float distance = 0.0001f;
};

void runCreate(const CLI::App& command, const CreateOptions& options) {
    const std::string& sourcePath = options.models[0];
    const std::string& targetPath = options.models[1];
    // Checked before either model is read, so an unusable output name costs no parsing. This
    // orFail has no command, so a refusal ends with status 1.
    orFail([&] { operations::checkOutputPath(options.output, operations::OutputKind::Omt); });
    // Only the positions take part: no mesh preparation, and no application as the panel's.
    CModel source, target;
    // Source first, then target: if both are unusable, the source's message is the one told, and
    // the target is not read.
    readUsableObjOrFail(source, sourcePath);
    readUsableObjOrFail(target, targetPath);
    // Given the command, a refusal of kind Usage prints the help and exits with 2, while other
    // kinds exit with 1.
    const operations::CreateOutput created = orFail(command, [&] {
        return operations::create({.source = source,
                                   .sourceLabel = sourcePath,
                                   .target = target,
                                   .targetLabel = targetPath,
                                   .distanceFactor = options.distance,
                                   .wording = operations::batchToolWording()});
    });
    // The writer takes a list, so the one record is wrapped in braces. The report follows the
    // write and is not printed if that fails.
    writeRecordsOrFail({created.record}, options.output);
    std::cout << withUnixLineEnds(created.report);
}

} // namespace

void addCreateCommand(CLI::App& app) {
    auto options = std::make_shared<CreateOptions>();
    CLI::App* command = app.add_subcommand(
        "create", "Make a morph target from SOURCE.obj to TARGET.obj (the panel's MT作成) and "
                  "write it as .omt");
    // expected(2) makes the parser turn away one path or three, which is what lets runCreate index
    // models[0] and models[1] without looking at the size.
    command->add_option("models", options->models, "SOURCE.obj TARGET.obj")
        ->required()
        ->expected(2);
    command->add_option("-o,--output", options->output, "the .omt file to write")->required();
    command
        ->add_option("--distance", options->distance,
                     "tolerance factor of the bounding box's mean edge (default 0.0001)")
        ->check(finiteNonNegative());
    command->callback([command, options] { runCreate(*command, *options); });
}

} // namespace kalvex::cli
