// kalvex-cli wrap SOURCE.obj --to TARGET.obj --landmarks PAIRS.txt -o FITTED.obj [--iterations N]
// [--stiffness HIGH,LOW] [--max-distance F] [--max-angle A]: SOURCE's topology fitted onto
// TARGET's surface, guided by the landmark pairs.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "formats/mtl_writer.h"
#include "formats/obj_writer.h"
#include "formats/omt_format.h"
#include "formats/pairs_format.h"
#include "morph/reports.h"
#include "morph/wrap.h"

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
    WrapOptions wrap;
    std::vector<float> stiffness;
};

void runWrap(const CLI::App& command, WrapCliOptions& options) {
    if (!hasExtension(options.to, ".obj"))
        fail(options.to + ": not an OBJ file (.obj)");
    if (!hasExtension(options.output, ".obj"))
        fail(options.output + ": the output must be an .obj file");
    if (!options.stiffness.empty()) {
        if (options.stiffness.size() != 2 || !(options.stiffness[0] >= options.stiffness[1]))
            usageError(command, "--stiffness takes HIGH,LOW with HIGH at least LOW");
        options.wrap.stiffness = {options.stiffness[0], options.stiffness[1]};
    }
    CModel source, target;
    readUsableObjOrFail(source, options.source);
    readUsableObjOrFail(target, options.to);
    LandmarkPairs pairs;
    if (FileResult read = readLandmarkPairs(options.landmarks, pairs); !read)
        fail(read.error);
    if (std::string problem = landmarkPairsProblem(pairs, source, target, options.landmarks);
        !problem.empty())
        fail(problem);
    const WrapResult result = wrapModel(source, target, pairs, options.wrap);
    if (!result)
        fail(result.error);

    CModel fitted;
    makeFittedModel(source, result.positions, fitted);
    FileResult written = writeObj(fitted, options.output);
    printWarnings(written);
    if (!written)
        fail(written.error);
    // The OBJ names SOURCE's library: it goes beside the output unless one is there already.
    if (FileResult library = writeMtlBeside(fitted, options.output); !library)
        std::cerr << "kalvex-cli: warning: " << library.error << "\n";
    std::cout << withUnixLineEnds(wrapReport(result));
}

} // namespace

void addWrapCommand(CLI::App& app) {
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
    command
        ->add_option("--iterations", options->wrap.iterations,
                     "stiffness steps from HIGH to LOW (default 10)")
        ->check(CLI::Range(1, 1000));
    command
        ->add_option("--stiffness", options->stiffness,
                     "HIGH,LOW: the stiffness at the first and the last step (default 50,0.5)")
        ->delimiter(',')
        ->expected(2)
        ->check(CLI::PositiveNumber);
    command
        ->add_option("--max-distance", options->wrap.maxDistance,
                     "farthest surface point a vertex takes, as a factor of TARGET's mean box "
                     "edge (default 0.1)")
        ->check(finiteNonNegative());
    command
        ->add_option("--max-angle", options->wrap.maxAngleDegrees,
                     "largest angle in degrees between a target face and the vertex normal "
                     "(default 60)")
        ->check(CLI::Range(0.0f, 180.0f));
    command->callback([command, options] {
        runWrap(*command, *options);
        throw CliExit{0};
    });
}

} // namespace kalvex::cli
