// kalvex-cli mirror SOURCE.obj MT_FILE... -o OUT.omt|OUT.lmt [--axis x|y|z] [--distance F]
// [--max-distance F]: every record reflected across the plane x = 0 (or y, z) of SOURCE.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "morph/reports.h"
#include "operations/record_operations.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

struct MirrorCommandOptions {
    std::vector<std::string> files; // SOURCE.obj MT_FILE...
    std::string output;
    std::string axis = "x";
    float distance = 0.0001f;
    // The help text of --max-distance repeats this default, and the one above is repeated for
    // --distance, so they change together.
    float maxDistance = 0.01f;
};

// Reads the records, checks the output against their number, then reads SOURCE, reflects, writes
// and reports. The records come before the mesh because the output check needs their count, so an
// output that doesn't fit is found before SOURCE is loaded.
void runMirror(const CLI::App& command, const MirrorCommandOptions& options) {
    checkBaseAndMorphFiles(options.files, "mirror");
    const std::string& sourcePath = options.files[0];
    // Reading starts at index 1, as files[0] is SOURCE.obj.
    MorphTargetList records = readMorphTargetFilesOrFail(options.files, 1);
    // Mirroring gives one record for each record read, so the input count is the output count. The
    // final true goes with an output that may be a single .omt; split, which writes only lists,
    // passes false.
    checkRecordOutput(command, options.output, records.size(), true);
    CModel source;
    readUsableObjOrFail(source, sourcePath);
    const operations::MirrorOutput mirrored = orFail(command, [&] {
        return operations::mirror({.source = source,
                                   .sourceLabel = sourcePath,
                                   .records = records,
                                   .axis = axisFromName(options.axis),
                                   .distanceFactor = options.distance,
                                   .maxDistanceFactor = options.maxDistance,
                                   .wording = operations::batchToolWording()});
    });
    // The report follows the write, so it isn't on stdout before the file has been dealt with.
    writeRecordsOrFail(mirrored.records, options.output);
    std::cout << withUnixLineEnds(mirrored.report);
}

} // namespace

void addMirrorCommand(CLI::App& app) {
    auto options = std::make_shared<MirrorCommandOptions>();
    CLI::App* command = app.add_subcommand(
        "mirror", "Reflect every record across the plane x = 0 (or y, z) of SOURCE.obj; the "
                  "names swap their side marker (L/R, Left/Right, 左/右) or get \"_mirror\"");
    command->add_option("files", options->files, "SOURCE.obj MT_FILE... (.omt or .lmt)")
        ->required();
    command
        ->add_option("-o,--output", options->output, "the .omt (one record) or .lmt file to write")
        ->required();
    addAxisOption(*command, options->axis);
    // A value the check turns down is a ParseError, which main answers with the usage and status 2
    // before runMirror starts.
    command
        ->add_option("--distance", options->distance,
                     "tolerance factor of the mirror partner search (default 0.0001)")
        ->check(finiteNonNegative());
    command
        ->add_option("--max-distance", options->maxDistance,
                     "how far from a vertex's reflection the surface is read where the vertex has "
                     "no partner, a factor of the mean box edge (default 0.01)")
        ->check(finiteNonNegative());
    // The app owns the subcommand and outlives the parse, so a plain pointer is enough for it,
    // while the options need the shared one.
    command->callback([command, options] { runMirror(*command, *options); });
}

} // namespace kalvex::cli
