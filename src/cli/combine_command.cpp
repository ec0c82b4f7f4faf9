// kalvex-cli combine BASE.obj MT_FILE... -o OUT.omt|OUT.lmt [--weight W]... [--by-position]
// [--distance F] [--name NAME]: the mix that apply makes, recorded as one new record.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "morph/combine.h"
#include "morph/reports.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

struct CombineOptions : BaseAndMorphOptions {
    std::string name = "Mix";
};

void runCombine(const CLI::App& command, const CombineOptions& options) {
    checkBaseAndMorphFiles(options.files, "combine");
    const std::string& basePath = options.files[0];
    checkRecordOutput(command, options.output, 1, true);
    MorphDocument doc;
    doc.distanceFactor = options.distance;
    doc.MTList = readMorphTargetFilesOrFail(options.files, 1);
    setWeightsOrFail(command, doc.MTList, options.weights, options.byPosition);
    // Only the positions take part: no mesh preparation and no second model.
    readUsableObjOrFail(doc.model1, basePath);
    checkRecordsFitOrFail(doc.MTList, doc.model1, basePath,
                          "combine it with --by-position to match its vertices by position");

    MorphTarget mix = combineOnModel1(doc, options.name);
    if (options.byPosition)
        checkMatchesByPositionOrFail(doc, basePath);
    if (mix.indices.empty())
        fail("the mix moves no vertex of " + basePath + " more than the tolerance " +
             std::to_string(matchTolerance(doc.model1, doc.distanceFactor)) + "; nothing written");
    writeRecordsOrFail({mix}, options.output);
    std::cout << withUnixLineEnds(editReport("Combine MT", {&mix}));
}

} // namespace

void addCombineCommand(CLI::App& app) {
    auto options = std::make_shared<CombineOptions>();
    CLI::App* command = app.add_subcommand(
        "combine", "Apply every record of the morph-target files to BASE.obj, as apply does, and "
                   "record the result as one new morph target");
    addBaseAndMorphOptions(*command, *options, "the .omt or .lmt file to write",
                           "one weight for every record, or one per record in order (default 1)");
    command->add_option("--name", options->name, "the new record's name (default Mix)");
    command->callback([command, options] { runCombine(*command, *options); });
}

} // namespace kalvex::cli
