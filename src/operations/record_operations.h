#pragma once
// The operations that make records from records and meshes: create, apply, combine, mirror,
// split (operation.h has the pattern). Only the positions and name of a model take part.

#include "model/model.h"
#include "morph/morph_target.h"
#include "operations/operation.h"
#include "transfer/mirror.h"

#include <string>
#include <vector>

namespace kalvex::operations {

// The panel's "MT作成": the record of the vertices that moved from source to target.
struct CreateInput {
    const CModel& source;
    std::string sourceLabel{};
    const CModel& target;
    std::string targetLabel{};
    float distanceFactor = 0.0001f;
    const Wording& wording;
};
struct CreateOutput {
    MorphTarget record;   // weight 0
    std::string report{}; // "*** Add MT ***"
};
CreateOutput create(const CreateInput& input);

// The records with their weights on the base: "apply" moves the base, "combine" records the mix.
struct MixInput {
    const CModel& base;
    std::string baseLabel{};
    MorphTargetList records{};
    std::vector<float> weights{}; // none: 1 for all; one: for all; or one per record
    bool byPosition = false;
    float distanceFactor = 0.0001f;
    const Wording& wording;
};
// A record without displacements (an imported target that is zero at rest) is skipped, with a
// warning; one that cannot fit is refused.
struct ApplyOutput {
    std::vector<Vector3> positions; // the base's, moved
    Warnings warnings;
};
ApplyOutput apply(MixInput input);

struct CombineOutput {
    MorphTarget mix;
    std::string report{}; // "*** Combine MT ***"
    Warnings warnings;
};
CombineOutput combine(MixInput input, const std::string& name);

// Each record reflected across the plane axis = 0 of the source.
struct MirrorInput {
    const CModel& source;
    std::string sourceLabel{};
    const MorphTargetList& records;
    Axis axis = Axis::X;
    float distanceFactor = 0.0001f;
    // How far the surface is read for a vertex without a partner, a factor of the mean box edge.
    float maxDistanceFactor = 0.01f;
    const Wording& wording;
};
struct MirrorOutput {
    MorphTargetList records{};
    // Source vertices with a partner, read on the surface instead, and with neither (the same
    // for every record of one mesh).
    size_t partners = 0;
    size_t bySurface = 0;
    size_t withoutPartner = 0;
    std::string report{}; // "*** Mirror MT ***"
};
MirrorOutput mirror(const MirrorInput& input);

// NAME_L and NAME_R of every record; a part that keeps no vertex is a warning.
struct SplitInput {
    const CModel& source;
    std::string sourceLabel{};
    const MorphTargetList& records;
    Axis axis = Axis::X;
    float falloff = 0.1f;
    const Wording& wording;
};
struct SplitOutput {
    MorphTargetList records{};
    Warnings warnings;
    std::string report{}; // "*** Split MT ***"
};
SplitOutput split(const SplitInput& input);

} // namespace kalvex::operations
