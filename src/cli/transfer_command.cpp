// kalvex-cli transfer SOURCE.obj MT_FILE... --to TARGET.obj -o OUT.omt|OUT.lmt [--by-position]
// [--distance F] [--max-distance F] [--max-angle A] [--no-fill]: the records of the files, made on
// SOURCE, carried to TARGET (another topology) by closest points on SOURCE's surface.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "formats/omt_format.h"
#include "morph/reports.h"
#include "operations/transfer_operation.h"

#include <iostream>
#include <memory>
#include <optional>

namespace kalvex::cli {
namespace {

struct TransferCliOptions {
    std::vector<std::string> files; // SOURCE.obj MT_FILE...
    std::string to;
    std::string output;
    bool byPosition = false;
    float distance = 0.0001f;
    // No value means no limit. That differs from 0, which is a real limit, so a plain float with a
    // default could not express both.
    std::optional<float> maxDistance;
    float maxAngle = 90.0f;
    // Named after the flag, so it has the opposite sense of the fill setting it ends up in.
    bool noFill = false;
};

// Goes from the cheap checks to the work: the file list and TARGET's path, the records, the output
// against their count, then SOURCE, its checks and at last TARGET. Each step can end the run, so
// what comes later is not read in vain.
void runTransfer(const CLI::App& command, const TransferCliOptions& options) {
    checkBaseAndMorphFiles(options.files, "transfer");
    const std::string& sourcePath = options.files[0];
    orFail([&] { operations::checkObjPath(options.to); });
    const MorphTargetList records = readMorphTargetFilesOrFail(options.files, 1);
    // A transfer keeps the number of records, so the count read is the count to be written; a
    // single one may go to an .omt.
    checkRecordOutput(command, options.output, records.size(), true);
    // input is built below while target is still empty, and target is read after it. This works
    // only as long as input refers to these objects, so don't build it from temporaries or copies.
    CModel source, target;
    readUsableObjOrFail(source, sourcePath);
    TransferOptions transfer;
    transfer.distanceFactor = options.distance;
    transfer.maxDistance = options.maxDistance;
    transfer.maxAngleDegrees = options.maxAngle;
    // Turned round here: without --no-fill, noFill is false and fill is true.
    transfer.fill = !options.noFill;
    transfer.byPosition = options.byPosition;
    const operations::TransferInput input{.source = source,
                                          .sourceLabel = sourcePath,
                                          .records = records,
                                          .target = target,
                                          .targetLabel = options.to,
                                          .options = transfer,
                                          .wording = operations::batchToolWording()};
    // The source's checks come before the target is read.
    orFail(command, [&] { operations::checkTransferSource(input); });
    readUsableObjOrFail(target, options.to);
    const operations::TransferOutput result =
        orFail(command, [&] { return operations::transfer(input); });
    // Printed ahead of the write, so a failing write doesn't hide them.
    printWarnings(result.warnings);
    writeRecordsOrFail(result.records, options.output);
    std::cout << withUnixLineEnds(result.report);
}

} // namespace

void addTransferCommand(CLI::App& app) {
    // Held by the callback too, as CLI11 stores into these fields only when main parses.
    auto options = std::make_shared<TransferCliOptions>();
    CLI::App* command = app.add_subcommand(
        "transfer", "Carry the records of the morph-target files, made on SOURCE.obj, to "
                    "TARGET.obj (another topology) by closest points on SOURCE's surface");
    command->add_option("files", options->files, "SOURCE.obj MT_FILE... (.omt or .lmt)")
        ->required();
    command->add_option("--to", options->to, "TARGET.obj, the mesh that gets the records")
        ->required();
    command
        ->add_option("-o,--output", options->output, "the .omt (one record) or .lmt file to write")
        ->required();
    command->add_flag("--by-position", options->byPosition,
                      "match the records' stored positions on SOURCE instead of the indices");
    // The same factor serves two purposes, so raising it to match positions on SOURCE also loosens
    // which vertices count as kept on TARGET.
    command
        ->add_option("--distance", options->distance,
                     "tolerance factor of the meshes' mean box edge: position matching on "
                     "SOURCE, kept vertices on TARGET (default 0.0001)")
        ->check(finiteNonNegative());
    // CLI11 sets the optional only when the flag is given; otherwise it stays empty and reaches
    // the transfer that way.
    command
        ->add_option("--max-distance", options->maxDistance,
                     "farthest source surface a target vertex takes, as a factor of SOURCE's "
                     "mean box edge (default: no limit)")
        ->check(finiteNonNegative());
    // Both ends are allowed, so 0 and 180 are valid and 180.5 is a usage error.
    command
        ->add_option("--max-angle", options->maxAngle,
                     "largest angle in degrees between a source face and the target vertex "
                     "normal (default 90)")
        ->check(CLI::Range(0.0f, 180.0f));
    command->add_flag("--no-fill", options->noFill,
                      "leave vertices out of reach at 0 instead of filling them in smoothly");
    command->callback([command, options] { runTransfer(*command, *options); });
}

} // namespace kalvex::cli
