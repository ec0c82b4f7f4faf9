// kalvex-cli retarget SOURCE.obj MT_FILE... --to TARGET.obj -o OUT.omt|OUT.lmt [--space
// global|local|gradient] [--radius F] [--scale] [--distance F] [--by-position] [--landmarks
// PAIRS.txt [--keep-fitted F.obj]]: the records of the files, made on SOURCE, carried to TARGET,
// another character of the same topology, in the space of its own shape; with landmarks, of
// another topology: SOURCE wrapped onto TARGET, the records retargeted onto the fit, then
// transferred to TARGET.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "morph/reports.h"
#include "operations/file_operations.h"
#include "operations/retarget_across_operation.h"
#include "operations/retarget_operation.h"
#include "operations/wrap_operation.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

struct RetargetCliOptions {
    std::vector<std::string> files; // SOURCE.obj MT_FILE...
    std::string to;
    std::string output;
    // Kept as text until runRetarget turns it into a RetargetSpace.
    std::string space = "local";
    float radius = 0.05f;
    bool scale = false;
    float distance = 0.0001f;
    bool byPosition = false;
    // Empty means the option was not given; that alone decides between the direct retarget and the
    // way through a wrap.
    std::string landmarks;  // PAIRS.txt: TARGET of another topology, through a wrap
    std::string keepFitted; // F.obj: the wrap's fit, written too
};

// With landmarks: wrap, retarget onto the fit, transfer to TARGET.
void runRetargetAcross(const CLI::App& command, const RetargetCliOptions& options,
                       const MorphTargetList& records, const RetargetOptions& retarget) {
    // The path of the fit is checked before the pairs and the meshes are read, so a bad one ends
    // the run before the wrap and not after it.
    if (!options.keepFitted.empty())
        orFail(
            [&] { operations::checkOutputPath(options.keepFitted, operations::OutputKind::Obj); });
    const LandmarkPairs pairs =
        orFail([&] { return operations::readLandmarkPairsFile(options.landmarks); });
    // Both models are still empty when input is built from them and are filled by the reads below.
    // This order relies on input referring to these two objects: with copies in it, the checks and
    // the retarget would see empty meshes. For the same reason they have to outlive input.
    CModel source, target;
    const operations::RetargetAcrossInput input{.source = source,
                                                .sourceLabel = options.files[0],
                                                .records = records,
                                                .target = target,
                                                .targetLabel = options.to,
                                                .pairs = pairs,
                                                .pairsLabel = options.landmarks,
                                                .retarget = retarget,
                                                .wording = operations::batchToolWording()};
    readUsableObjOrFail(source, options.files[0]);
    // As in the direct form, SOURCE is checked before TARGET is read, so an error in the source or
    // its records is reported first.
    orFail(command, [&] { operations::checkRetargetAcrossSource(input); });
    readUsableObjOrFail(target, options.to);
    const operations::RetargetAcrossOutput result =
        orFail(command, [&] { return operations::retargetAcross(input); });
    // Warnings are printed before the write, so they appear even when writing the records fails.
    printWarnings(result.warnings);
    // The records are written first and the fit second, so a failure on the fit leaves the record
    // file in place.
    writeRecordsOrFail(result.records, options.output);
    // The fit is a by-product that retargetAcross returns in its result; it reaches the disk only
    // when a path was given.
    if (!options.keepFitted.empty())
        printWarnings(
            orFail([&] { return operations::writeModel(result.fitted, options.keepFitted); }));
    std::cout << withUnixLineEnds(result.report);
}

// Does the work common to both forms: checks the paths, reads the records, checks the output and
// gathers the settings. With landmarks it then hands over to runRetargetAcross; otherwise it
// retargets directly between two meshes of the same topology.
void runRetarget(const CLI::App& command, const RetargetCliOptions& options) {
    checkBaseAndMorphFiles(options.files, "retarget");
    const std::string& sourcePath = options.files[0];
    // Only the path is checked here; TARGET itself is read much later, after SOURCE has passed its
    // checks.
    orFail([&] { operations::checkObjPath(options.to); });
    const MorphTargetList records = readMorphTargetFilesOrFail(options.files, 1);
    checkRecordOutput(command, options.output, records.size(), true);
    // Without landmarks there is no wrap and so no fit to keep; the option is turned down instead
    // of being ignored.
    if (!options.keepFitted.empty() && options.landmarks.empty())
        usageError(command, "--keep-fitted needs --landmarks");
    RetargetOptions retarget;
    // The IsMember check on --space has already limited the text to three names, so the fallback
    // is reached only if that list and retargetSpaceNamed stop agreeing. It equals the option's
    // default.
    retarget.space = retargetSpaceNamed(options.space).value_or(RetargetSpace::Local);
    retarget.radius = options.radius;
    retarget.scale = options.scale;
    retarget.distanceFactor = options.distance;
    retarget.byPosition = options.byPosition;
    // runRetargetAcross reads the meshes and writes the results itself, so nothing below runs in
    // that case.
    if (!options.landmarks.empty())
        return runRetargetAcross(command, options, records, retarget);
    // Filled only after input has been built around them, as in runRetargetAcross, so input has to
    // see these very objects.
    CModel source, target;
    readUsableObjOrFail(source, sourcePath);
    const operations::RetargetInput input{.source = source,
                                          .sourceLabel = sourcePath,
                                          .records = records,
                                          .target = target,
                                          .targetLabel = options.to,
                                          .options = retarget,
                                          .wording = operations::batchToolWording()};
    // The source's checks come before the target is read.
    orFail(command, [&] { operations::checkRetargetSource(input); });
    readUsableObjOrFail(target, options.to);
    const operations::RetargetOutput result =
        orFail(command, [&] { return operations::retarget(input); });
    printWarnings(result.warnings);
    writeRecordsOrFail(result.records, options.output);
    std::cout << withUnixLineEnds(result.report);
}

} // namespace

void addRetargetCommand(CLI::App& app) {
    // Shared with the callback, because CLI11 fills the fields during the parse, when this
    // function is long done.
    auto options = std::make_shared<RetargetCliOptions>();
    CLI::App* command = app.add_subcommand(
        "retarget", "Carry the records of the morph-target files, made on SOURCE.obj, to "
                    "TARGET.obj, another character of the same topology, following its shape");
    command->add_option("files", options->files, "SOURCE.obj MT_FILE... (.omt or .lmt)")
        ->required();
    command
        ->add_option("--to", options->to,
                     "TARGET.obj, the other character's neutral shape (same vertices and faces)")
        ->required();
    command
        ->add_option("-o,--output", options->output, "the .omt (one record) or .lmt file to write")
        ->required();
    // The match is case-sensitive, so "Local" is a usage error. A name added here must also be
    // known to retargetSpaceNamed, or it would quietly run as local.
    command
        ->add_option("--space", options->space,
                     "global (each displacement as it is), local (turned by its neighbourhood's "
                     "rotation; default) or gradient (deformation transfer)")
        ->check(CLI::IsMember({"global", "local", "gradient"}));
    // The factor scales with the mesh: with a mean box edge of 2 the default 0.05 stands for a
    // radius of 0.1. Zero passes the check and leaves the one-ring that the help gives as the
    // minimum.
    command
        ->add_option("--radius", options->radius,
                     "neighbourhood of the local space, as a factor of SOURCE's mean box edge "
                     "(default 0.05; at least the one-ring)")
        ->check(finiteNonNegative());
    command->add_flag(
        "--scale", options->scale,
        "local space: also follow each neighbourhood's size and stretch (its linear map)");
    command
        ->add_option("--distance", options->distance,
                     "tolerance factor of the meshes' mean box edge: position matching on "
                     "SOURCE, kept vertices on TARGET (default 0.0001)")
        ->check(finiteNonNegative());
    command->add_flag("--by-position", options->byPosition,
                      "match the records' stored positions on SOURCE instead of the indices");
    command->add_option("--landmarks", options->landmarks,
                        "PAIRS.txt for a TARGET of another topology: SOURCE is wrapped onto TARGET "
                        "first (as kalvex-cli wrap does), the records retargeted onto the fit and "
                        "transferred to TARGET");
    // CLI11 isn't told that this depends on --landmarks; runRetarget checks it by hand.
    command->add_option("--keep-fitted", options->keepFitted,
                        "with --landmarks: also write the wrap's fit to this .obj file");
    command->callback([command, options] { runRetarget(*command, *options); });
}

} // namespace kalvex::cli
