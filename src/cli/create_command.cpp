// kalvex-cli create SOURCE.obj TARGET.obj -o OUT.omt [--distance F]: the panel's "MT作成".
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "formats/omt_format.h"
#include "morph/creation.h"
#include "morph/reports.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

struct CreateOptions {
    std::vector<std::string> models;
    std::string output;
    float distance = 0.0001f;
};

void runCreate(const CreateOptions& options) {
    const std::string& sourcePath = options.models[0];
    const std::string& targetPath = options.models[1];
    if (!hasExtension(options.output, ".omt"))
        fail(options.output + ": the output must be an .omt file");
    MorphDocument doc;
    doc.distanceFactor = options.distance;
    // Only the positions take part: no mesh preparation, and no application as the panel's.
    readUsableObjOrFail(doc.model1, sourcePath);
    readUsableObjOrFail(doc.model2, targetPath);
    const size_t n1 = doc.model1.positions.size(), n2 = doc.model2.positions.size();
    if (n1 == 0 || n2 == 0 || n1 != n2)
        fail(sourcePath + " has " + std::to_string(n1) + " vertices and " + targetPath + " has " +
             std::to_string(n2) +
             "; a morph target needs two meshes with the same, non-zero number of vertices");

    doc.MTList.push_back(morphTargetBetween(doc.model1, doc.model2, doc.distanceFactor));
    doc.selectedMT = 0;
    updateAllMaxDelta(doc.MTList);
    const MorphTarget& record = doc.MTList[0];
    if (record.deltas.empty())
        fail("no vertex of " + targetPath + " moved more than the tolerance " +
             std::to_string(matchTolerance(doc.model1, doc.distanceFactor)) + " from " +
             sourcePath + "; nothing written (a smaller --distance keeps smaller moves)");
    FileResult written = writeOmt(record, options.output);
    if (!written)
        fail(written.error);
    std::cout << withUnixLineEnds(addedMTReport(doc));
}

} // namespace

void addCreateCommand(CLI::App& app) {
    auto options = std::make_shared<CreateOptions>();
    CLI::App* command = app.add_subcommand(
        "create", "Make a morph target from SOURCE.obj to TARGET.obj (the panel's MT作成) and "
                  "write it as .omt");
    command->add_option("models", options->models, "SOURCE.obj TARGET.obj")
        ->required()
        ->expected(2);
    command->add_option("-o,--output", options->output, "the .omt file to write")->required();
    command
        ->add_option("--distance", options->distance,
                     "tolerance factor of the bounding box's mean edge (default 0.0001)")
        ->check(finiteNonNegative());
    command->callback([options] { runCreate(*options); });
}

} // namespace kalvex::cli
