/*
 * Turns what the shared operations return or refuse into what a command-line user sees: warnings
 * and messages on stderr, and a CliExit carrying status 1 or 2. The option helpers act while the
 * command line is parsed; the checks, readers and writers are for a subcommand's callback, where
 * orFail turns an operations::Refusal into that exit. The readers that use other threads store
 * exceptions there and tell them on the calling thread, so messages keep a fixed order. A path or
 * count should be checked before the costly reads it can spare.
 */
#include "cli/cli_support.h"

#include "base/parallel_for.h"
#include "formats/input_checks.h"
#include "formats/lmt_format.h"
#include "formats/omt_format.h"
#include "operations/file_operations.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <system_error>
#include <utility>

namespace kalvex::cli {

namespace {

bool isNumber(const std::string& text) {
    // A leading "--" marks an option and ends a run of weights; a single dash does not, so "-0.5"
    // still counts as a number.
    if (text.empty() || text.rfind("--", 0) == 0)
        return false;
    double value = 0;
    return CLI::detail::lexical_cast(text, value);
}

} // namespace

// For example "--weight 0.5 1 a.omt" becomes "--weight 0.5 --weight 1 a.omt": 1 follows a weight
// value and is a number, a.omt is not and ends the run.
std::vector<std::string> spreadWeightValues(int argc, const char* const* argv) {
    std::vector<std::string> out;
    bool afterWeightValue = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            // The inner loop copies "--" and the rest unchanged and uses up i, so nothing behind
            // it is taken for a weight.
            for (; i < argc; ++i)
                out.emplace_back(argv[i]);
            break;
        }
        if (afterWeightValue && isNumber(arg)) {
            out.emplace_back("--weight");
            out.push_back(arg);
            // afterWeightValue stays true here, so a run of any length is spread.
            continue;
        }
        afterWeightValue = false;
        out.push_back(arg);
        if (arg == "--weight" && i + 1 < argc) {
            // The value is copied unexamined; one that is not a number is left for finiteWeight()
            // to refuse.
            out.emplace_back(argv[++i]);
            afterWeightValue = true;
        } else if (arg.rfind("--weight=", 0) == 0) {
            afterWeightValue = true;
        }
    }
    return out;
}

void addBaseAndMorphOptions(CLI::App& command, BaseAndMorphOptions& options,
                            const std::string& outputHelp, const std::string& weightHelp) {
    command.add_option("files", options.files, "BASE.obj MT_FILE... (.omt or .lmt)")->required();
    command.add_option("-o,--output", options.output, outputHelp)->required();
    // One value per --weight, or the vector option would also swallow the file names behind it.
    // Several values rely on spreadWeightValues having run first.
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
            // Read as a double so that 1e39, too large for a float, reaches weightRefusal as the
            // finite number it is.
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
    // Names other than y and z give X; the check in addAxisOption keeps unknown ones from getting
    // here.
    return name == "y" ? Axis::Y : name == "z" ? Axis::Z : Axis::X;
}

void fail(const std::string& message) {
    std::cerr << "kalvex-cli: " << message << "\n";
    throw CliExit{1};
}

void failWith(const CLI::App& command, const operations::Refusal& refusal) {
    printWarnings(refusal.warnings);
    if (refusal.kind == operations::RefusalKind::Usage)
        usageError(command, refusal.what());
    fail(refusal.what());
}

void failWith(const operations::Refusal& refusal) {
    // The refusal's kind is not looked at: without a command there is no usage to print, so the
    // status is 1 even for a usage refusal.
    printWarnings(refusal.warnings);
    fail(refusal.what());
}

void printWarnings(const operations::Warnings& warnings) {
    for (const std::string& warning : warnings)
        std::cerr << "kalvex-cli: warning: " << warning << "\n";
}

void printWarnings(const FileResult& result) {
    printWarnings(result.warnings);
}

void readObjOrFail(CModel& model, const std::string& path) {
    operations::ReadModelOutput read = orFail([&] { return operations::readModel(path); });
    printWarnings(read.warnings);
    model = std::move(read.model);
}

void readUsableObjOrFail(CModel& model, const std::string& path) {
    // The read's warnings are printed before the vertices are checked, so they appear even when
    // the check refuses the model.
    readObjOrFail(model, path);
    orFail([&] { operations::checkVertices(model, path); });
}

BaseReadAhead::BaseReadAhead(std::string path) : path_(std::move(path)) {
    try {
        // The thread works on this object's members through this, which is why the class can be
        // neither copied nor moved.
        thread_ = std::jthread([this] { read(); });
        started_ = true;
    } catch (const std::system_error&) {
        // No thread to be had: take() reads the base itself.
    }
}

void BaseReadAhead::read() {
    try {
        operations::ReadModelOutput read = operations::readModel(path_);
        model_ = std::move(read.model);
        warnings_ = std::move(read.warnings);
    } catch (...) {
        // An exception leaving a thread's function would end the program, so it is stored for
        // take() to rethrow.
        readFailure_ = std::current_exception();
        return;
    }
    try {
        operations::checkVertices(model_, path_);
    } catch (...) {
        checkFailure_ = std::current_exception();
    }
}

// Call it once: the model is moved out, and joining a joined thread throws. The join must come
// before the members are looked at, since the thread writes them.
void BaseReadAhead::take(CModel& model) {
    if (started_)
        thread_.join();
    else
        read();
    if (readFailure_)
        orFail([&] { std::rethrow_exception(readFailure_); });
    printWarnings(warnings_);
    // Kept apart from readFailure_ so that the warnings of a successful read come out before the
    // check's refusal.
    if (checkFailure_)
        orFail([&] { std::rethrow_exception(checkFailure_); });
    model = std::move(model_);
}

void checkBaseAndMorphFiles(const std::vector<std::string>& files, const std::string& command) {
    if (files.size() < 2)
        fail(command + " needs BASE.obj and at least one .omt or .lmt file");
    orFail([&] {
        operations::checkObjPath(files[0]);
        for (size_t i = 1; i < files.size(); ++i)
            operations::checkMorphTargetPath(files[i]);
    });
}

MorphTargetList readMorphTargetFilesOrFail(const std::vector<std::string>& files, size_t first) {
    // Two files are read at a time, each on its own threads, so that one file's serial steps
    // (opening, mapping fresh memory, joining its chunks) overlap the other's; what is told
    // follows the files' order, and stops at the first refused one, as one by one.
    constexpr int kFilesAtATime = 2;
    // Guards the unsigned subtraction, which would wrap to a huge count if first lay beyond the
    // end.
    const size_t count = files.size() > first ? files.size() - first : 0;
    // Both vectors have their full size before the threads start, and each index touches its own
    // slot alone, so no lock is needed.
    std::vector<operations::ReadRecordsOutput> reads(count);
    std::vector<std::exception_ptr> failures(count);
    forEachIndex(count, kFilesAtATime, [&](size_t i) {
        try {
            reads[i] = operations::readRecords(files[first + i], true);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    MorphTargetList list;
    for (size_t i = 0; i < count; ++i) {
        // If files 2 and 3 both failed, file 2 alone is told, since orFail does not return from a
        // failure.
        if (failures[i])
            orFail([&] { std::rethrow_exception(failures[i]); });
        printWarnings(reads[i].warnings);
        std::move(reads[i].records.begin(), reads[i].records.end(), std::back_inserter(list));
        // Releases this file's leftovers before the next file's records are appended.
        reads[i] = {};
    }
    return list;
}

// The usage printed is the subcommand's alone, as it has always been for this refusal.
void checkWeightCount(const CLI::App& command, size_t weights, size_t records) {
    try {
        // Caught here and not by orFail, because the help printed differs from usageError's: it is
        // asked for without the program name.
        operations::checkWeightCount(weights, records, operations::batchToolWording());
    } catch (const operations::Refusal& refusal) {
        std::cerr << "kalvex-cli: " << refusal.what() << "\n" << command.help();
        throw CliExit{2};
    }
}

void usageError(const CLI::App& command, const std::string& message) {
    std::cerr << "kalvex-cli: " << message << "\n" << command.help("kalvex-cli");
    throw CliExit{2};
}

void checkRecordOutput(const CLI::App& command, const std::string& output, size_t records,
                       bool allowOmt) {
    orFail(command, [&] { operations::checkRecordOutputPath(output, records, allowOmt); });
}

void writeRecordsOrFail(const MorphTargetList& records, const std::string& output) {
    orFail([&] { operations::writeRecords(records, output); });
}

} // namespace kalvex::cli
