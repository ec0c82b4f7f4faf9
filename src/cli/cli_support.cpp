#include "cli/cli_support.h"

#include "formats/input_checks.h"
#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "formats/omt_format.h"
#include "morph/position_map.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace kalvex::cli {

void addBaseAndMorphOptions(CLI::App& command, BaseAndMorphOptions& options,
                            const std::string& outputHelp, const std::string& weightHelp) {
    command.add_option("files", options.files, "BASE.obj MT_FILE... (.omt or .lmt)")->required();
    command.add_option("-o,--output", options.output, outputHelp)->required();
    command.add_option("--weight", options.weights, weightHelp)
        ->allow_extra_args(false)
        ->check(finiteWeight());
    command.add_flag("--by-position", options.byPosition,
                     "match the stored source positions instead of the vertex indices");
    command
        .add_option("--distance", options.distance,
                    "tolerance factor of by-position matching (default 0.0001)")
        ->check(finiteNonNegative());
}

CLI::Validator finiteNonNegative() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            if (!CLI::detail::lexical_cast(text, value))
                value = std::nan("");
            return toleranceFactorRefusal(value, text);
        },
        "FINITE >= 0");
}

CLI::Validator finiteWeight() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            if (!CLI::detail::lexical_cast(text, value))
                value = std::nan("");
            return weightRefusal(value, text);
        },
        "FINITE");
}

void addAxisOption(CLI::App& command, std::string& axis) {
    command.add_option("--axis", axis, "the axis across whose zero plane to work (default x)")
        ->check(CLI::IsMember({"x", "y", "z"}));
}

Axis axisFromName(const std::string& name) {
    return name == "y" ? Axis::Y : name == "z" ? Axis::Z : Axis::X;
}

void fail(const std::string& message) {
    std::cerr << "kalvex-cli: " << message << "\n";
    throw CliExit{1};
}

void printWarnings(const FileResult& result) {
    for (const std::string& warning : result.warnings)
        std::cerr << "kalvex-cli: warning: " << warning << "\n";
}

void readObjOrFail(CModel& model, const std::string& path) {
    if (!hasExtension(path, ".obj"))
        fail(path + ": not an OBJ file (.obj)");
    FileResult result = readObj(model, path);
    printWarnings(result);
    if (!result)
        fail(result.error);
}

void readUsableObjOrFail(CModel& model, const std::string& path) {
    readObjOrFail(model, path);
    if (FileResult usable = checkModelUsable(model, path); !usable)
        fail(usable.error);
    if (FileResult finite = checkModelFinite(model, path); !finite)
        fail(finite.error);
}

void checkBaseAndMorphFiles(const std::vector<std::string>& files, const std::string& command) {
    if (files.size() < 2)
        fail(command + " needs BASE.obj and at least one .omt or .lmt file");
    if (!hasExtension(files[0], ".obj"))
        fail(files[0] + ": not an OBJ file (.obj)");
    for (size_t i = 1; i < files.size(); ++i)
        if (!hasExtension(files[i], ".omt") && !hasExtension(files[i], ".lmt"))
            fail(files[i] + ": not a morph-target file (.omt or .lmt)");
}

MorphTargetList readMorphTargetFilesOrFail(const std::vector<std::string>& files, size_t first) {
    MorphTargetList list;
    for (size_t i = first; i < files.size(); ++i) {
        const size_t before = list.size();
        FileResult result = readMorphTargetFile(list, files[i]);
        printWarnings(result);
        if (!result)
            fail(result.error);
        if (FileResult usable = checkMorphTargetsUsable(list, before, files[i]); !usable)
            fail(usable.error);
        if (FileResult finite = checkMorphTargetsFinite(list, before, files[i]); !finite)
            fail(finite.error);
    }
    return list;
}

std::string morphTargetCount(size_t count) {
    return std::to_string(count) + (count == 1 ? " morph target" : " morph targets");
}

void checkWeightCount(const CLI::App& command, size_t weights, size_t records) {
    if (weights <= 1 || weights == records)
        return;
    std::cerr << "kalvex-cli: " << weights << " --weight values for " << morphTargetCount(records)
              << "; give one for all or one per record\n"
              << command.help();
    throw CliExit{2};
}

void setWeightsOrFail(const CLI::App& command, MorphTargetList& records,
                      const std::vector<float>& weights, bool byPosition) {
    checkWeightCount(command, weights.size(), records.size());
    for (size_t k = 0; k < records.size(); ++k) {
        records[k].weight = weights.empty() ? 1.0f : weights.size() == 1 ? weights[0] : weights[k];
        records[k].byPosition = byPosition;
    }
}

// The reasons are the ones the GUI and the glTF export give (morph/refusals.h).
void checkRecordsFitOrFail(const MorphTargetList& list, const CModel& model,
                           const std::string& modelPath, const std::string& remedy) {
    for (size_t k = 0; k < list.size(); ++k) {
        const NoMoveCause cause = noMoveCause(list[k], model);
        if (cause == NoMoveCause::NoDisplacements)
            fail(noMoveReason(list[k], k, model, 0.0f, modelPath) + "; leave it out");
        if (cause == NoMoveCause::OtherVertexCount)
            fail(noMoveReason(list[k], k, model, 0.0f, modelPath) + "; " + remedy);
    }
}

void checkMatchesByPositionOrFail(const MorphDocument& doc, const std::string& basePath) {
    for (size_t k = 0; k < doc.MTList.size(); ++k)
        if (noMoveCause(doc, k) == NoMoveCause::NoPositionMatch)
            fail(noMoveReason(doc, k, basePath) +
                 "; try a larger --distance, or apply by index on the mesh it was made on");
}

void usageError(const CLI::App& command, const std::string& message) {
    std::cerr << "kalvex-cli: " << message << "\n" << command.help("kalvex-cli");
    throw CliExit{2};
}

void checkRecordOutput(const CLI::App& command, const std::string& output, size_t records,
                       bool allowOmt) {
    const bool omt = hasExtension(output, ".omt");
    if (omt && records > 1)
        usageError(command, output + ": an .omt file holds one morph target, but " +
                                morphTargetCount(records) + " are made; write an .lmt file");
    if (!hasExtension(output, ".lmt") && !(omt && allowOmt))
        fail(output + (allowOmt ? ": the output must be an .omt or .lmt file"
                                : ": the output must be an .lmt file"));
}

void writeRecordsOrFail(const MorphTargetList& records, const std::string& output) {
    FileResult written = hasExtension(output, ".omt") ? writeOmt(records.front(), output)
                                                      : writeLmt(records, output);
    if (!written)
        fail(written.error);
}

} // namespace kalvex::cli
