// kalvex-cli pack A.omt B.omt ... -o OUT.lmt: one list from single files.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "formats/input_checks.h"
#include "formats/lmt_format.h"
#include "formats/omt_format.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

struct PackOptions {
    std::vector<std::string> inputs;
    std::string output;
};

void runPack(const PackOptions& options) {
    if (!hasExtension(options.output, ".lmt"))
        fail(options.output + ": the output must be an .lmt file");
    MorphTargetList list;
    for (const std::string& path : options.inputs) {
        if (!hasExtension(path, ".omt"))
            fail(path + ": not a single morph-target file (.omt)");
        const size_t before = list.size();
        FileResult result = readMorphTargetFile(list, path);
        if (!result)
            fail(result.error);
        if (FileResult usable = checkMorphTargetsUsable(list, before, path); !usable)
            fail(usable.error);
    }
    FileResult written = writeLmt(list, options.output);
    if (!written)
        fail(written.error);
    std::cout << "wrote " << options.output << " (" << morphTargetCount(list.size()) << ")\n";
}

} // namespace

void addPackCommand(CLI::App& app) {
    auto options = std::make_shared<PackOptions>();
    CLI::App* command = app.add_subcommand(
        "pack", "Write single morph-target files (.omt) as one list file (.lmt); each record is "
                "named after its file");
    command->add_option("inputs", options->inputs, "A.omt B.omt ...")->required();
    command->add_option("-o,--output", options->output, "the .lmt file to write")->required();
    command->callback([options] { runPack(*options); });
}

} // namespace kalvex::cli
