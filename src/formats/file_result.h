#pragma once
// Outcome of reading or writing one file: success, or an error that says what failed and where
// ("path:line: reason"), plus warnings that did not stop the work.

#include <string>
#include <vector>

namespace kalvex {

struct FileResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> warnings;

    explicit operator bool() const { return ok; }
    static FileResult success() { return {true, {}, {}}; }
    static FileResult failure(std::string message) { return {false, std::move(message), {}}; }
};

} // namespace kalvex
