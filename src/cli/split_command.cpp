// kalvex-cli split SOURCE.obj MT_FILE... -o OUT.lmt [--axis x|y|z] [--falloff F]: every record
// into NAME_L (the + side) and NAME_R with a smooth band between.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "morph/reports.h"
#include "operations/record_operations.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

struct SplitOptions {
    std::vector<std::string> files; // SOURCE.obj MT_FILE...
    std::string output;
    std::string axis = "x";
    // A share and not a length: on a mesh 2 units wide along the axis, 0.1 makes a band 0.2 wide.
    float falloff = 0.1f;
};

// Follows the same order as runMirror: records, output check, SOURCE, work, write, report.
void runSplit(const CLI::App& command, const SplitOptions& options) {
    checkBaseAndMorphFiles(options.files, "split");
    const std::string& sourcePath = options.files[0];
    MorphTargetList records = readMorphTargetFilesOrFail(options.files, 1);
    // Each record becomes two, so 3 records are checked as 6. Even a single record yields a pair,
    // which one .omt can't hold, hence the false.
    checkRecordOutput(command, options.output, 2 * records.size(), false);
    CModel source;
    readUsableObjOrFail(source, sourcePath);
    const operations::SplitOutput parts = orFail(command, [&] {
        return operations::split({.source = source,
                                  .sourceLabel = sourcePath,
                                  .records = records,
                                  .axis = axisFromName(options.axis),
                                  .falloff = options.falloff,
                                  .wording = operations::batchToolWording()});
    });
    // The file is written before the warnings are printed, unlike in retarget and transfer, so a
    // failed write that ends the run leaves them unsaid.
    writeRecordsOrFail(parts.records, options.output);
    printWarnings(parts.warnings);
    std::cout << withUnixLineEnds(parts.report);
}

} // namespace

void addSplitCommand(CLI::App& app) {
    // The callback's copy of this pointer keeps the options alive until the parse has filled them
    // and runSplit has used them.
    auto options = std::make_shared<SplitOptions>();
    CLI::App* command = app.add_subcommand(
        "split", "Split every record into NAME_L (the + side of the axis) and NAME_R with a "
                 "smooth band between; the two add up to the record");
    command->add_option("files", options->files, "SOURCE.obj MT_FILE... (.omt or .lmt)")
        ->required();
    command->add_option("-o,--output", options->output, "the .lmt file to write")->required();
    addAxisOption(*command, options->axis);
    // Zero has to pass the check, since it asks for a sharp cut.
    command
        ->add_option("--falloff", options->falloff,
                     "width of the band as a share of SOURCE's size along the axis "
                     "(default 0.1; 0 for a sharp cut)")
        ->check(finiteNonNegative());
    command->callback([command, options] { runSplit(*command, *options); });
}

} // namespace kalvex::cli
