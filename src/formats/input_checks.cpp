/*
 * Turns unusable input into a reason that can be shown, without changing what it is given. The
 * model and record checks return a FileResult whose error starts with the path. The finite checks
 * share one parallel search, which yields the index of the first bad entry, or the table's size
 * when there is none. The refusals for single numbers return only the reason's text, empty when
 * the number can be used.
 */
#include "formats/input_checks.h"

#include "base/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <sstream>
#include <utility>

namespace kalvex {

FileResult checkModelUsable(const CModel& model, const std::string& path) {
    if (model.positions.empty())
        return FileResult::failure(path + ": no vertices");
    return FileResult::success();
}

namespace {

std::string shown(const Vector3& v) {
    std::ostringstream out;
    out << v.x << ' ' << v.y << ' ' << v.z;
    return out.str();
}

// The first entry of `table` that is not finite, or table.size(): the first of the ranges'
// firsts, looked for side by side.
size_t firstNonFinite(const std::vector<Vector3>& table) {
    // The table's size stands for "none found" and lies above every real index, so the ranges only
    // ever lower it.
    std::atomic<size_t> first{table.size()};
    forEachRange(table.size(), size_t{1} << 16, [&](size_t begin, size_t end) {
        const auto found = static_cast<size_t>(
            std::find_if_not(table.begin() + static_cast<std::ptrdiff_t>(begin),
                             table.begin() + static_cast<std::ptrdiff_t>(end), isFinite) -
            table.begin());
        // Both are indices into the whole table: equality means that this range is finite
        // throughout.
        if (found == end)
            return;
        size_t seen = first.load();
        // A failed exchange reloads `seen`, so the loop ends once this index is stored or a lower
        // one is there. If two ranges find 70000 and 12, 12 remains whichever finishes first.
        while (found < seen && !first.compare_exchange_weak(seen, found))
            ;
    });
    return first.load();
}

} // namespace

FileResult checkModelFinite(const CModel& model, const std::string& path) {
    if (size_t v = firstNonFinite(model.positions); v < model.positions.size())
        return FileResult::failure(path + ": vertex " + std::to_string(v + 1) +
                                   " is not a finite point (" + shown(model.positions[v]) + ")");
    return FileResult::success();
}

FileResult checkMorphTargetsFinite(const MorphTargetList& records, size_t first,
                                   const std::string& path) {
    // A `first` at or past the end checks nothing and succeeds.
    for (size_t k = first; k < records.size(); ++k) {
        const MorphTarget& record = records[k];
        for (const auto& [table, what] : {std::pair{&record.deltas, "the delta of vertex "},
                                          std::pair{&record.vertices, "the position of vertex "}})
            if (size_t i = firstNonFinite(*table); i < table->size()) {
                // The vertex as the file's i line gives it.
                const long long vertex = i < record.indices.size() ? record.indices[i] : -1;
                // Without an index for this entry, or with a negative one, the message gives the
                // entry's place in its table, counted from 1.
                return FileResult::failure(
                    path + ": morph target \"" + record.name + "\": " + what +
                    (vertex >= 0 ? std::to_string(vertex) : "at entry " + std::to_string(i + 1)) +
                    " is not a finite number (" + shown((*table)[i]) + ")");
            }
    }
    return FileResult::success();
}

std::string weightRefusal(double value, const std::string& written) {
    // A float that overflows (1e39) is as unusable as infinity.
    if (!std::isfinite(value) || !std::isfinite(static_cast<float>(value)))
        return "must be a finite number: " + written;
    return {};
}

std::string toleranceFactorRefusal(double value, const std::string& written) {
    // NaN is not below 0, so the sign test alone would let it through.
    if (!std::isfinite(value) || !std::isfinite(static_cast<float>(value)) || value < 0)
        return "must be a finite number of at least 0: " + written;
    return {};
}

// Names, indices and a weight do not count: a record with nothing else is without content.
bool hasRecordContent(const MorphTarget& record) {
    return record.basept != 0 || !record.vertices.empty() || !record.deltas.empty();
}

FileResult checkMorphTargetsUsable(const MorphTargetList& records, size_t first,
                                   const std::string& path) {
    // Clamped so that the iterator cannot pass the end. With 3 records and `first` 5 the range is
    // empty, none_of is true, and the input is refused.
    const auto from =
        records.begin() + static_cast<std::ptrdiff_t>(std::min(first, records.size()));
    if (std::none_of(from, records.end(), hasRecordContent))
        return FileResult::failure(path +
                                   ": no morph-target data (no basept, no vertex, no delta)");
    return FileResult::success();
}

} // namespace kalvex
