// kalvex-cli apply BASE.obj MT_FILE... -o OUT.obj [--weight W]... [--by-position] [--distance F]:
// the application with "選択MTのみ適用" off, every record taking part with its weight.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "formats/mtl_writer.h"
#include "formats/obj_writer.h"
#include "formats/omt_format.h"
#include "morph/application.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

using ApplyOptions = BaseAndMorphOptions;

void runApply(CLI::App& command, const ApplyOptions& options) {
    checkBaseAndMorphFiles(options.files, "apply");
    const std::string& basePath = options.files[0];
    if (!hasExtension(options.output, ".obj"))
        fail(options.output + ": the output must be an .obj file");

    MorphDocument doc;
    doc.distanceFactor = options.distance;
    doc.selectedOnly = false;
    doc.MTList = readMorphTargetFilesOrFail(options.files, 1);
    const size_t count = doc.MTList.size();
    setWeightsOrFail(command, doc.MTList, options.weights, options.byPosition);
    if (count == 0)
        fail("the morph-target files hold no record");

    // The result is written from the base itself: nothing reads normals, links or a second model.
    readUsableObjOrFail(doc.model1, basePath);
    checkRecordsFitOrFail(doc.MTList, doc.model1, basePath,
                          "apply it with --by-position to match its vertices by position");
    bool moved = applyAllToModel1(doc) > 0;
    if (options.byPosition)
        checkMatchesByPositionOrFail(doc, basePath);
    if (!moved)
        fail("no vertex of " + basePath + " was moved; nothing written");

    FileResult written = writeObj(doc.model1, options.output);
    printWarnings(written);
    if (!written)
        fail(written.error);
    // The OBJ names the base's library: it goes beside the output unless one is there already.
    if (FileResult library = writeMtlBeside(doc.model1, options.output); !library)
        std::cerr << "kalvex-cli: warning: " << library.error << "\n";
    std::cout << "wrote " << options.output << " (" << doc.model1.positions.size() << " vertices, "
              << morphTargetCount(count) << " applied)\n";
}

} // namespace

void addApplyCommand(CLI::App& app) {
    auto options = std::make_shared<ApplyOptions>();
    CLI::App* command = app.add_subcommand(
        "apply", "Apply every record of the morph-target files to BASE.obj and write the result");
    addBaseAndMorphOptions(*command, *options, "the .obj file to write",
                           "one weight for every record, or one per record in order (default 1)");
    command->callback([command, options] { runApply(*command, *options); });
}

} // namespace kalvex::cli
