#pragma once
// What every subcommand does at its boundary: messages, warnings, reading the inputs.

#include "cli/commands.h"
#include "formats/file_result.h"
#include "model/model.h"
#include "morph/morph_document.h"
#include "operations/checks.h"
#include "operations/operation.h"
#include "transfer/mirror.h"

#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace kalvex::cli {

using operations::morphTargetCount;

// The arguments of the commands that take BASE.obj and morph-target files: apply, export-gltf.
struct BaseAndMorphOptions {
    std::vector<std::string> files; // BASE.obj MT_FILE...
    std::string output;
    std::vector<float> weights;
    bool byPosition = false;
    float distance = 0.0001f;
    bool dense = false; // export-gltf only
};
// Declares those arguments on `command`, with the help texts that differ between the commands.
void addBaseAndMorphOptions(CLI::App& command, BaseAndMorphOptions& options,
                            const std::string& outputHelp, const std::string& weightHelp);

// A value that must be a finite number >= 0 (NaN and infinity are usage errors too).
CLI::Validator finiteNonNegative();
// A weight: a finite number (NaN, infinity and numbers beyond a float are usage errors).
CLI::Validator finiteWeight();
// --axis x|y|z (default x); another value is a usage error.
void addAxisOption(CLI::App& command, std::string& axis);
Axis axisFromName(const std::string& name);

// "kalvex-cli: <message>" on stderr, then exit status 1 (the work failed, nothing written).
[[noreturn]] void fail(const std::string& message);
// An operation's refusal: its warnings, then its sentence as a usage error of `command` (exit 2)
// or as fail() does (exit 1).
[[noreturn]] void failWith(const CLI::App& command, const operations::Refusal& refusal);
[[noreturn]] void failWith(const operations::Refusal& refusal);
// Runs an operation (src/operations), mapping its refusal as failWith does.
template <class Operation> auto orFail(const CLI::App& command, Operation&& operation) {
    try {
        return operation();
    } catch (const operations::Refusal& refusal) {
        failWith(command, refusal);
    }
}
template <class Operation> auto orFail(Operation&& operation) {
    try {
        return operation();
    } catch (const operations::Refusal& refusal) {
        failWith(refusal);
    }
}
// Each warning as "kalvex-cli: warning: …" on stderr.
void printWarnings(const operations::Warnings& warnings);
// Each warning as "kalvex-cli: warning: …" on stderr.
void printWarnings(const FileResult& result);
// Reads an OBJ as the GUI's load does, refusing other extensions; fails on a read error.
void readObjOrFail(CModel& model, const std::string& path);
// readObjOrFail, refusing a model without vertices or with a position that is not finite
// (input_checks.h), for the commands that make something from it.
void readUsableObjOrFail(CModel& model, const std::string& path);
// readUsableObjOrFail of a base read on a thread of its own, started at construction, while the
// caller reads other files (the morph-target files): they are independent files. Its warnings
// and refusal are told by take(), where the caller would have read the base, so every message
// keeps its place.
class BaseReadAhead {
public:
    explicit BaseReadAhead(std::string path);
    BaseReadAhead(const BaseReadAhead&) = delete;
    BaseReadAhead& operator=(const BaseReadAhead&) = delete;
    // What readUsableObjOrFail(model, path) would do.
    void take(CModel& model);

private:
    void read();

    std::string path_;
    CModel model_;
    operations::Warnings warnings_;
    std::exception_ptr readFailure_;  // reading refused (its warnings travel with it)
    std::exception_ptr checkFailure_; // read, but not usable
    bool started_ = false;
    std::jthread thread_; // last: joined before the results go
};
// BASE.obj followed by at least one .omt or .lmt file, for `command`.
void checkBaseAndMorphFiles(const std::vector<std::string>& files, const std::string& command);
// Every record of files[first...], in order, as the GUI's load commands read them; a file
// without morph-target data or with a value that is not finite fails (input_checks.h).
MorphTargetList readMorphTargetFilesOrFail(const std::vector<std::string>& files, size_t first);
// OUT.omt (one record only; more is a usage error, exit 2) or OUT.lmt; `allowOmt` false takes
// .lmt only.
void checkRecordOutput(const CLI::App& command, const std::string& output, size_t records,
                       bool allowOmt);
// Writes the records to OUT (.omt: the one record; .lmt: all), failing on a write error.
void writeRecordsOrFail(const MorphTargetList& records, const std::string& output);
// The usage error of `command`: the message and its usage on stderr, exit 2.
[[noreturn]] void usageError(const CLI::App& command, const std::string& message);
// One --weight for all records or one per record; otherwise exit 2 with the usage.
void checkWeightCount(const CLI::App& command, size_t weights, size_t records);

} // namespace kalvex::cli
