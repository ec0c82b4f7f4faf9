/*
 * Turns the weighted records into a single record by moving a shape and then measuring it against
 * model 1. One route leaves the mix in model 2; the other borrows model 1's positions and puts
 * them back. Both end in morphTargetBetween, whose names are then overwritten.
 */
#include "morph/combine.h"

#include "morph/application.h"
#include "morph/creation.h"

#include <algorithm>

namespace kalvex {

MorphTarget currentShapeMorphTarget(const MorphDocument& doc, const std::string& name) {
    MorphTarget record = morphTargetBetween(doc.model1, doc.model2, doc.distanceFactor);
    record.name = name;
    record.target = name;
    return record;
}

MorphTarget combineMorphTargets(MorphDocument& doc, const std::string& name) {
    applyEveryMorphTarget(doc);
    return currentShapeMorphTarget(doc, name);
}

MorphTarget combineOnModel1(MorphDocument& doc, const std::string& name) {
    std::vector<Vector3> base = doc.model1.positions;
    applyAllToModel1(doc);
    CModel mixed;
    mixed.positions = std::move(doc.model1.positions);
    // Put back before the comparison, which needs the unmoved shape both as its source and for the
    // tolerance.
    doc.model1.positions = std::move(base);
    MorphTarget record = morphTargetBetween(doc.model1, mixed, doc.distanceFactor);
    record.name = name;
    record.target = name;
    return record;
}

std::string uniqueMorphTargetName(const MorphTargetList& list, const std::string& base) {
    auto taken = [&](const std::string& name) {
        return std::any_of(list.begin(), list.end(),
                           [&](const MorphTarget& record) { return record.name == name; });
    };
    if (!taken(base))
        return base;
    // With "Smile" and "Smile 2" taken, n = 2 fails and n = 3 returns "Smile 3".
    for (size_t n = 2;; ++n) {
        std::string name = base + " " + std::to_string(n);
        if (!taken(name))
            return name;
    }
}

} // namespace kalvex
