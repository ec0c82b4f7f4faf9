// kalvex-cli combine BASE.obj MT_FILE... -o OUT.omt|OUT.lmt [--weight W]... [--by-position]
// [--distance F] [--name NAME]: the mix that apply makes, recorded as one new record.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "morph/reports.h"
#include "operations/record_operations.h"

#include <iostream>
#include <memory>

namespace kalvex::cli {
namespace {

// The inherited dense stays false here, as combine declares no flag for it.
struct CombineOptions : BaseAndMorphOptions {
    std::string name = "Mix";
};

// The cheap checks come first. The weight count has to wait for the morph-target files, because it
// is compared with the number of records in them, but it still comes before the base is read.
void runCombine(const CLI::App& command, const CombineOptions& options) {
    checkBaseAndMorphFiles(options.files, "combine");
    const std::string& basePath = options.files[0];
    // The count is 1 whatever the inputs hold, because the mix is a single record; an .omt output
    // is therefore allowed even for many input records.
    checkRecordOutput(command, options.output, 1, true);
    MorphTargetList records = readMorphTargetFilesOrFail(options.files, 1);
    checkWeightCount(command, options.weights.size(), records.size());
    // Only the positions take part: no mesh preparation and no second model.
    CModel base;
    readUsableObjOrFail(base, basePath);
    const operations::CombineOutput combined = orFail(command, [&] {
        // The records are moved in, so their number had to be used before this call; records must
        // not be read after it.
        return operations::combine({.base = base,
                                    .baseLabel = basePath,
                                    .records = std::move(records),
                                    .weights = options.weights,
                                    .byPosition = options.byPosition,
                                    .distanceFactor = options.distance,
                                    .wording = operations::batchToolWording()},
                                   options.name);
    });
    printWarnings(combined.warnings);
    // A failed write throws, so the report below appears on stdout only once the file is written.
    writeRecordsOrFail({combined.mix}, options.output);
    std::cout << withUnixLineEnds(combined.report);
}

} // namespace

void addCombineCommand(CLI::App& app) {
    // CLI11 fills these fields during parsing, after this function has returned. The callback's
    // copy of the pointer keeps them alive until then.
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
