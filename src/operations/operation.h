#pragma once
// The operations of Kalvex, once for every front end (kalvex-cli, the Python module, the window).
//
// The pattern every operation follows (create, apply, combine, mirror, split, transfer,
// export-gltf, import, list, pack; retarget and wrap are added the same way):
//   - `XxxInput`: a plain struct of what the operation works on and its options (models,
//     records, weights, factors), with the label by which each model is named in sentences (the
//     batch tool gives the file's path, Python the mesh's name) and the `Wording` of the caller.
//   - `XxxOutput xxx(const XxxInput&)`: checks the input first (records that fit, finite factors
//     >= 0, weight counts, ...), then runs the core and checks what came out (by-position matches,
//     something moved). It returns the records, the report lines (with the core's CRLF line ends)
//     and the warnings, in the order they arose.
//   - A refusal throws `Refusal`: its sentence, complete, and its kind (the input was malformed
//     as a call, or the work could not be done). Front ends only map it: kalvex-cli to
//     "kalvex-cli: <sentence>" and exit status 2 or 1, Python to ValueError or kalvex.Error, the
//     window to its box.
//   - The checks a front end wants before it reads its next file are in checks.h; each operation
//     runs them again itself, so the order of reading stays the front end's.
// A new operation (retarget, wrap): a header of its own here (retarget_operation.h beside
// transfer_operation.h) with its Input and Output structs and one function, the checks of
// checks.h it needs and its new sentences in its .cpp (never in a front end), then one thin
// caller per front end that reads the files, calls it and maps the Refusal.

#include <stdexcept>
#include <string>
#include <vector>

namespace kalvex::operations {

enum class RefusalKind {
    Usage,  // a value out of its range (a factor, an angle, too many records for .omt): exit 2
    Failed, // the inputs cannot give a result: exit status 1
};

using Warnings = std::vector<std::string>;

struct Refusal : std::runtime_error {
    RefusalKind kind;
    Warnings warnings; // what a reader or writer warned of before it failed, to pass on first
    explicit Refusal(const std::string& sentence, RefusalKind kind = RefusalKind::Failed,
                     Warnings warnings = {})
        : std::runtime_error(sentence), kind(kind), warnings(std::move(warnings)) {}
};

// The words of a sentence that name the caller's options, and what the caller does after a
// refusal or a warning (the batch tool writes nothing, or writes all the same).
struct Wording {
    std::string distance;       // "--distance"
    std::string falloff;        // "--falloff"
    std::string maxDistance;    // "--max-distance"
    std::string maxAngle;       // "--max-angle"
    std::string radius;         // "--radius"
    std::string byPosition;     // "--by-position"
    std::string weightValues;   // "--weight values"
    std::string nothingWritten; // "; nothing written"
    std::string writtenAnyway;  // "; written all the same"
    std::string iterations;     // "--iterations"
    std::string stiffness;      // "--stiffness"
};

const Wording& batchToolWording();
const Wording& pythonWording();
// The window's: its options are the panel's ("距離") and the records' own flags.
const Wording& windowWording();

} // namespace kalvex::operations
