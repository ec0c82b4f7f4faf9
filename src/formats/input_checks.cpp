#include "formats/input_checks.h"

#include <algorithm>

namespace kalvex {

FileResult checkModelUsable(const CModel& model, const std::string& path) {
    if (model.positions.empty())
        return FileResult::failure(path + ": no vertices");
    return FileResult::success();
}

bool hasRecordContent(const MorphTarget& record) {
    return record.basept != 0 || !record.vertices.empty() || !record.deltas.empty();
}

FileResult checkMorphTargetsUsable(const MorphTargetList& records, size_t first,
                                   const std::string& path) {
    const auto from =
        records.begin() + static_cast<std::ptrdiff_t>(std::min(first, records.size()));
    if (std::none_of(from, records.end(), hasRecordContent))
        return FileResult::failure(path +
                                   ": no morph-target data (no basept, no vertex, no delta)");
    return FileResult::success();
}

} // namespace kalvex
