// kalvex-cli wrap SOURCE.obj --to TARGET.obj --landmarks PAIRS.txt -o FITTED.obj [--iterations N]
// [--stiffness HIGH,LOW] [--max-distance F] [--max-angle A]: SOURCE's topology fitted onto
// TARGET's surface, guided by the landmark pairs.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "morph/reports.h"
#include "operations/checks.h"
#include "operations/file_operations.h"
#include "operations/wrap_operation.h"

#include <iostream>
#include <memory>
#include <optional>

namespace kalvex::cli {
namespace {

struct WrapCliOptions {
    std::string source;
    std::string to;
    std::string landmarks;
    std::string output;
    // The flags for iterations, distance and angle write straight into this, so a flag left out
    // keeps the default that WrapOptions itself sets.
    WrapOptions wrap;
    // The raw values of --stiffness, HIGH then LOW. Empty means not given, and then wrap.stiffness
    // stays as it was.
    std::vector<float> stiffness;
};

// Takes the options as non-const, unlike the other commands, because the stiffness pair is moved
// into wrap before the work starts.
void runWrap(const CLI::App& command, WrapCliOptions& options) {
    // Indexing both values relies on expected(2) at the option: when it is given at all, two
    // values are there. With "50,2" the first step uses 50 and the last 2.
    if (!options.stiffness.empty())
        options.wrap.stiffness = {options.stiffness[0], options.stiffness[1]};
    // Both paths are checked before any file is read, so a wrong output name doesn't surface only
    // after the whole fit.
    orFail([&] {
        operations::checkObjPath(options.to);
        operations::checkOutputPath(options.output, operations::OutputKind::Obj);
    });
    // Still empty when input is built; the two reads below fill them, so input must refer to these
    // objects and not to copies.
    CModel source, target;
    const LandmarkPairs pairs =
        orFail([&] { return operations::readLandmarkPairsFile(options.landmarks); });
    const operations::WrapInput input{.source = source,
                                      .sourceLabel = options.source,
                                      .target = target,
                                      .targetLabel = options.to,
                                      .pairs = pairs,
                                      .pairsLabel = options.landmarks,
                                      .options = options.wrap,
                                      .wording = operations::batchToolWording()};
    readUsableObjOrFail(source, options.source);
    // The options' and the source's checks come before the target is read.
    orFail(command, [&] { operations::checkWrapSource(input); });
    readUsableObjOrFail(target, options.to);
    const operations::WrapOutput result = orFail(command, [&] { return operations::wrap(input); });
    // The fit is written first and only the warnings of that write are printed here; the report
    // follows once the file is done.
    printWarnings(orFail([&] { return operations::writeModel(result.fitted, options.output); }));
    std::cout << withUnixLineEnds(result.report);
}

} // namespace

void addWrapCommand(CLI::App& app) {
    // Must live until the callback has run, and runWrap changes it, so the callback holds the
    // shared object itself and not a copy of the fields.
    auto options = std::make_shared<WrapCliOptions>();
    CLI::App* command = app.add_subcommand(
        "wrap", "Fit SOURCE.obj's topology onto TARGET.obj (another character), guided by landmark "
                "pairs, and write it as FITTED.obj");
    command->add_option("source", options->source, "SOURCE.obj, the topology to fit")->required();
    command->add_option("--to", options->to, "TARGET.obj, the surface to fit onto")->required();
    command
        ->add_option("--landmarks", options->landmarks,
                     "PAIRS.txt: one \"SOURCE_VERTEX TARGET_VERTEX\" pair a line (0-based, # "
                     "comments), at least 3")
        ->required();
    command->add_option("-o,--output", options->output, "the .obj file to write")->required();
    command->add_option("--iterations", options->wrap.iterations,
                        "stiffness steps from HIGH to LOW (default 10)");
    // The delimiter splits "50,2" into two values, and expected(2) makes a single number such as
    // "50" a usage error, which is what runWrap's indexing depends on.
    command
        ->add_option("--stiffness", options->stiffness,
                     "HIGH,LOW: the stiffness at the first and the last step (default 50,2)")
        ->delimiter(',')
        ->expected(2);
    command
        ->add_option("--max-distance", options->wrap.maxDistance,
                     "farthest surface point a vertex takes, as a factor of TARGET's mean box "
                     "edge (default 0.1)")
        ->check(finiteNonNegative());
    // The range includes both ends. The default named in the help lives in WrapOptions, so a
    // change there has to be repeated in this text.
    command
        ->add_option("--max-angle", options->wrap.maxAngleDegrees,
                     "largest angle in degrees between a target face and the vertex normal "
                     "(default 60)")
        ->check(CLI::Range(0.0f, 180.0f));
    command->callback([command, options] { runWrap(*command, *options); });
}

} // namespace kalvex::cli
