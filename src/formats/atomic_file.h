#pragma once
// Saving that never destroys the file it replaces: the contents go to a temporary file beside the
// target, every write, the flush to disk and the close are checked, and only then is the
// temporary renamed over the target. On any failure the temporary is removed and an existing
// target is left as it was.

#include "formats/file_result.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex {

// Error texts say what failed and name the file asked for, never the temporary: "cannot create
// <path>: <reason>", "cannot write <path>: <reason>", "cannot replace <path>: <reason>".
FileResult writeFileAtomically(const std::string& path, std::string_view contents);
// The same for contents in pieces, written one after the other.
FileResult writeFileAtomically(const std::string& path, const std::vector<std::string>& pieces);
FileResult writeFileAtomically(const std::string& path,
                               const std::vector<std::string_view>& pieces);
// The same for `count` pieces that make(i, piece) makes on up to `threads` threads while the
// ones before are written, in order; only a few wait at a time. `piece` comes empty (with the
// room of a piece written before, which it may use). An exception that make throws is rethrown
// once the file is given up.
using PieceMaker = std::function<void(size_t index, std::string& piece)>;
FileResult writeFileAtomically(const std::string& path, size_t count, const PieceMaker& make,
                               int threads);

// Files that belong together (a model, its library and its list): each is written to its
// temporary first, and only when every one is written are they renamed over their targets, so
// that a failure leaves none of them half done or alone.
struct FileToWrite {
    std::string path;
    std::vector<std::string> pieces;
    // When set, instead of `pieces`: `count` pieces made while written, as above.
    PieceMaker make = nullptr;
    size_t count = 0;
    int threads = 1;
};
FileResult writeFilesAtomically(const std::vector<FileToWrite>& files);

} // namespace kalvex
