#pragma once
// Wrapping: one topology fitted onto another character. SOURCE keeps its vertices, faces, groups
// and materials; its positions come to lie on TARGET's surface, guided by landmark pairs.
//
// First the similarity (rotation, uniform scale, translation) that best maps SOURCE's landmarks
// onto TARGET's (Umeyama 1991); then optimal-step non-rigid ICP (Amberg, Romdhani and Vetter,
// CVPR 2007): a 3x4 affine transform X_i per source vertex minimising
//   alpha^2 sum_edges |X_i - X_j|^2_G  (G = diag(1, 1, 1, gamma))
//   + beta^2 sum_landmarks |X_i v_i - t_k|^2 + sum_matched |X_i v_i - u_i|^2,
// u_i the closest point of TARGET's surface to the current vertex within maxDistance and
// maxAngleDegrees of its normal (no term when there is none, or when it lies on TARGET's open
// border). For each alpha of a geometric schedule from stiffness[0] down to stiffness[1] the step
// repeats until the vertices move little; beta falls with alpha. Only SOURCE's largest connected
// part (the skin) takes the data term; every other vertex (eyeballs, teeth, loose points) is tied
// to its nearest skin vertex by one more stiffness edge, so it follows the skin around it.
//
// The system's pattern is the same at every step: it is analysed once, and factorised again only
// when alpha, beta or the matched vertices change (a repeat at one alpha mostly reuses it).
// Work runs in coordinates centred on TARGET's box and scaled by its mean box edge, so the
// weights do not depend on the models' units.

#include "model/model.h"
#include "morph/landmark_pairs.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalvex {

inline constexpr int kMaxWrapIterations = 1000;

struct WrapOptions {
    // Stiffness steps of the schedule, geometric from stiffness[0] to stiffness[1].
    int iterations = 10;
    std::array<float, 2> stiffness{50.0f, 2.0f};
    // Farthest surface point a vertex takes, a factor of TARGET's mean box edge; none: no limit.
    std::optional<float> maxDistance = 0.1f;
    float maxAngleDegrees = 60.0f; // 0 ... 180
};

// Called on the calling thread with the fraction of the work done (0 ... 1).
using WrapProgress = std::function<void(float)>;

struct WrapResult {
    bool ok = false;
    std::string error;
    std::vector<Vector3> positions; // SOURCE's vertices, fitted
    // As fractions of TARGET's mean box edge; the surface figures over the skin's vertices.
    double landmarkRms = 0, landmarkMax = 0;
    double surfaceRms = 0, surfacePercentile95 = 0, surfaceMax = 0;
    size_t landmarks = 0;
    size_t skinVertices = 0;   // the vertices that took the data term
    size_t otherVertices = 0;  // tied to the skin
    size_t steps = 0;          // solves made
    size_t factorisations = 0; // of the system, at most one per solve

    explicit operator bool() const { return ok; }
};

// The reason the pairs cannot guide a wrap of `source` onto `target`, or empty: fewer than 3
// pairs, an index out of range, landmarks on one line or one point. `where` names the PAIRS file
// the pairs were read from ("where:LINE: ..." for a pair's own fault, "where: ..." otherwise);
// without it a pair is named by its line, or by its place from 1 when it has none. The meshes are
// named by their labels, or by their names when the labels are empty.
std::string landmarkPairsProblem(const std::vector<LandmarkPair>& pairs, const CModel& source,
                                 const CModel& target, const std::string& where = {},
                                 const std::string& sourceLabel = {},
                                 const std::string& targetLabel = {});

WrapResult wrapModel(const CModel& source, const CModel& target,
                     const std::vector<LandmarkPair>& pairs, const WrapOptions& options,
                     const WrapProgress& progress = {});

// SOURCE with the fitted positions: its faces, texture coordinates, groups, materials and library
// as they are; each of its normals recomputed as the normalised sum of the new unit normals of
// the faces whose corners use it (so hard and soft edges stay as the file has them).
void makeFittedModel(const CModel& source, const std::vector<Vector3>& positions, CModel& fitted);

// Distances of each point to TARGET's surface (any face, no angle rule), in TARGET's units.
std::vector<double> surfaceDistances(const std::vector<Vector3>& points, const CModel& target);

// "*** Wrap ***", the landmark residual and the distance to TARGET's surface, an empty line;
// "\r\n" line ends.
std::string wrapReport(const WrapResult& result);

} // namespace kalvex
