/*
 * Compares two models vertex by vertex and keeps the displacements beyond a tolerance as a sparse
 * record of indices, start positions and deltas. Creation appends that record to the list, selects
 * it and hands over to the application, which makes model 2 afresh. The comparison therefore has
 * to come first, while model 2 still holds the target shape.
 */
#include "morph/creation.h"

#include <algorithm>
#include <cmath>

namespace kalvex {

std::string morphTargetNameFor(const std::string& modelName) {
    // Without a "." find gives npos and substr keeps the whole name; "face.v2.obj" gives "face".
    return modelName.substr(0, modelName.find('.'));
}

MorphTarget morphTargetBetween(const CModel& sourceModel, const CModel& targetModel,
                               float distanceFactor) {
    const auto& source = sourceModel.positions;
    const auto& target = targetModel.positions;
    MorphTarget record;
    reset(record);
    const float tolerance = matchTolerance(sourceModel, distanceFactor);
    const size_t count = std::min(source.size(), target.size());
    for (size_t i = 0; i < count; ++i) {
        const float dx = target[i].x - source[i].x;
        const float dy = target[i].y - source[i].y;
        const float dz = target[i].z - source[i].z;
        // At a tolerance of 0.5, (0.5, 0, 0) is skipped, while (0.6, 0.1, 0) is kept with all its
        // components.
        if (!exceedsTolerance({dx, dy, dz}, tolerance))
            continue;
        Vector3 vertex = source[i];
        record.indices.push_back(static_cast<int32_t>(i));
        record.vertices.push_back(vertex);
        record.deltas.push_back({dx, dy, dz});
    }
    record.basept = static_cast<int32_t>(source.size());
    record.source = sourceModel.name;
    record.target = targetModel.name;
    record.name = morphTargetNameFor(targetModel.name);
    updateMaxDelta(record);
    return record;
}

CreationOutcome createMorphTarget(MorphDocument& doc, ApplicationOptions options) {
    const auto& source = doc.model1.positions;
    const auto& target = doc.model2.positions;
    if (source.empty() || target.empty() || source.size() != target.size())
        return {};

    MorphTarget record = morphTargetBetween(doc.model1, doc.model2, doc.distanceFactor);
    doc.MTList.push_back(std::move(record));
    doc.selectedMT = static_cast<int32_t>(doc.MTList.size() - 1);
    updateAllMaxDelta(doc.MTList);

    options.rebuild = true;
    return {true, applyMorphTargets(doc, doc.MTList.back().weight, options)};
}

} // namespace kalvex
