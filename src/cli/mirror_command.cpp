// kalvex-cli mirror SOURCE.obj MT_FILE... -o OUT.omt|OUT.lmt [--axis x|y|z] [--distance F]
// [--max-distance F]: every record reflected across the plane x = 0 (or y, z) of SOURCE.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "morph/mirror.h"
#include "morph/reports.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

struct MirrorCommandOptions {
    std::vector<std::string> files; // SOURCE.obj MT_FILE...
    std::string output;
    std::string axis = "x";
    float distance = 0.0001f;
    float maxDistance = 0.01f;
};

void runMirror(const CLI::App& command, const MirrorCommandOptions& options) {
    checkBaseAndMorphFiles(options.files, "mirror");
    const std::string& sourcePath = options.files[0];
    MorphTargetList records = readMorphTargetFilesOrFail(options.files, 1);
    checkRecordOutput(command, options.output, records.size(), true);
    CModel source;
    readUsableObjOrFail(source, sourcePath);
    checkRecordsFitOrFail(records, source, sourcePath,
                          "a record is mirrored on the mesh it was made on");

    MirrorOptions how;
    how.axis = axisFromName(options.axis);
    how.distanceFactor = options.distance;
    how.maxDistanceFactor = options.maxDistance;
    const MirrorMatch match = mirrorMatch(source, how);
    if (!match.error.empty())
        fail(sourcePath + ": " + match.error);
    MorphTargetList mirrored;
    MirrorResult counts;
    bool kept = false;
    for (const MorphTarget& record : records) {
        MirrorResult result = mirrorMorphTarget(source, match, record, how.axis);
        kept = kept || !result.record.indices.empty();
        mirrored.push_back(std::move(result.record));
        counts = std::move(result); // the counts are the same for every record of one mesh
    }
    if (!kept)
        fail(mirrorKeepsNothing(match.none, source.positions.size(), sourcePath) +
             "; nothing written");
    writeRecordsOrFail(mirrored, options.output);

    std::vector<const MorphTarget*> shown;
    for (const MorphTarget& record : mirrored)
        shown.push_back(&record);
    std::cout << withUnixLineEnds(editReport("Mirror MT", shown, {mirrorCountsLine(counts)}));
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
    command
        ->add_option("--distance", options->distance,
                     "tolerance factor of the mirror partner search (default 0.0001)")
        ->check(finiteNonNegative());
    command
        ->add_option("--max-distance", options->maxDistance,
                     "how far from a vertex's reflection the surface may lie where the vertex has "
                     "no partner, a factor of the mean box edge (default 0.01)")
        ->check(finiteNonNegative());
    command->callback([command, options] {
        runMirror(*command, *options);
        throw CliExit{0};
    });
}

} // namespace kalvex::cli
