// kalvex-cli pack A.omt B.omt ... -o OUT.lmt: one list from single files.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "formats/lmt_format.h"
#include "formats/omt_format.h"
#include "operations/file_operations.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

struct PackOptions {
    std::vector<std::string> inputs;
    std::string output;
};

void runPack(const PackOptions& options) {
    // pack is given the output path and does the writing itself, so no writer is called here and
    // the line below is printed only after it has returned.
    const operations::PackOutput packed = orFail(
        [&] { return operations::pack({.inputs = options.inputs, .output = options.output}); });
    std::cout << "wrote " << options.output << " (" << morphTargetCount(packed.records) << ")\n";
}

} // namespace

void addPackCommand(CLI::App& app) {
    auto options = std::make_shared<PackOptions>();
    CLI::App* command = app.add_subcommand(
        "pack", "Write single morph-target files (.omt) as one list file (.lmt); each record is "
                "named after its file");
    // The positional takes one or more paths and keeps their order on the command line; -o takes a
    // single value, so "pack a.omt b.omt -o all.lmt" gives two inputs.
    command->add_option("inputs", options->inputs, "A.omt B.omt ...")->required();
    command->add_option("-o,--output", options->output, "the .lmt file to write")->required();
    command->callback([options] { runPack(*options); });
}

} // namespace kalvex::cli
