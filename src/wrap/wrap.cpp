/*
 * Bends a source mesh onto a target's surface, guided by landmark pairs, and reports how closely
 * it fits. The pairs are checked first, then a similarity brings the source into a work frame
 * centred and scaled by the target, where distances and tolerances are fractions of the target's
 * size. There the fit alternates between finding closest target points and solving for new vertex
 * positions, while the stiffness falls from step to step. Only the source's largest part is drawn
 * to the surface; the other vertices are tied to it and follow. The result is mapped back to the
 * target's coordinates before its residuals are measured.
 */
#include "wrap/wrap.h"

#include "model/mesh_preparation.h"
#include "morph/morph_target.h"
#include "morph/record_on_source.h"
#include "transfer/surface_query.h"
#include "wrap/wrap_mesh.h"
#include "wrap/wrap_solver.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace kalvex {
namespace {

// Weight of the translation column against the linear part in the stiffness (G's last entry),
// in coordinates scaled by TARGET's mean box edge.
constexpr double kGamma = 1.0;
// The landmarks' share of the data at the stiffest step; it falls with alpha.
constexpr double kLandmarkShare = 1.0;
// A step at one alpha repeats until the mean vertex move is below this (of TARGET's mean box
// edge), at most kMaxRepeats times.
constexpr double kSettled = 5e-5;
// Bounds the run time when the moves do not settle: 20 steps make at most 200 solves.
constexpr int kMaxRepeats = 10;

WrapResult failure(std::string message) {
    WrapResult result;
    result.error = std::move(message);
    return result;
}

Eigen::Vector3d toEigen(const Vector3& p) {
    return {p.x, p.y, p.z};
}
Vector3 toVector(const Eigen::Vector3d& p) {
    return {static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z())};
}

// The landmark positions of one side, as columns.
Eigen::Matrix3Xd landmarkPoints(const std::vector<LandmarkPair>& pairs, const CModel& model,
                                bool sourceSide) {
    // Indexes the position tables without a check, so the pairs must have passed the range test of
    // landmarkPairsProblem.
    Eigen::Matrix3Xd points(3, static_cast<Eigen::Index>(pairs.size()));
    for (size_t k = 0; k < pairs.size(); ++k) {
        const int64_t v = sourceSide ? pairs[k].source : pairs[k].target;
        points.col(static_cast<Eigen::Index>(k)) = toEigen(model.positions[static_cast<size_t>(v)]);
    }
    return points;
}

// "one point", "one line" or empty: how far the points span space.
std::string spanProblem(const Eigen::Matrix3Xd& points) {
    // The mean needs at least one point; the caller has made sure of three.
    const Eigen::Matrix3Xd centred = points.colwise() - points.rowwise().mean();
    // The singular values of the scatter matrix are squared spreads in descending order, hence the
    // root. Points at x = 0, 1, 2 centre to -1, 0, 1 and give a scatter of 2 along x, so s is
    // about (1.41, 0, 0): one line. The third value is not tested, because landmarks in one plane
    // are enough.
    const Eigen::Vector3d s = Eigen::JacobiSVD<Eigen::Matrix3d>(centred * centred.transpose())
                                  .singularValues()
                                  .cwiseSqrt();
    // Written as a negated comparison so that NaN is reported too.
    if (!(s[0] > 0))
        return "one point";
    // Relative to the largest spread, so the model's units do not matter. Rounding noise near
    // 1e-16 of the scatter becomes about 1e-8 after the root and stays below this limit.
    if (!(s[1] > 1e-6 * s[0]))
        return "one line";
    return {};
}

std::string pairLabel(const LandmarkPair& pair, size_t k, const std::string& where) {
    if (!where.empty())
        return pair.line > 0 ? where + ":" + std::to_string(pair.line)
                             : where + ": landmark pair " + std::to_string(k + 1);
    return pair.line > 0 ? "line " + std::to_string(pair.line)
                         : "landmark pair " + std::to_string(k + 1);
}

// The place of each value in a sorted list, as a fraction: the value below which `fraction` of
// them lie (nearest rank).
double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    // For 30 values and 0.95 the product 28.5 rounds up to rank 29, which is index 28 in sorted
    // order. The clamps below keep the index valid for fractions of 0 and above 1.
    const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    const size_t at = std::min(values.size() - 1, rank == 0 ? 0 : rank - 1);
    // Places just the wanted element instead of sorting everything; it reorders the vector, which
    // is why the values are taken by copy.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

// Whether the closest point lies on TARGET's open border (an edge only one face uses, or a
// border vertex): a vertex past the border's end would be pulled onto the rim.
bool onBorder(const SurfacePoint& match, const MeshBorder& border) {
    if (border.edges.empty())
        return false;
    // The weights are barycentric: one near zero puts the point on the edge opposite that corner,
    // and two near zero put it at the remaining corner.
    constexpr float kEdge = 1e-5f;
    int zeros = 0, zero = -1;
    for (int k = 0; k < 3; ++k)
        if (match.weights[static_cast<size_t>(k)] <= kEdge) {
            ++zeros;
            zero = k;
        }
    if (zeros == 0)
        return false;
    if (zeros >= 2) {
        // At a corner the vertex's own border flag decides, since several edges meet there and no
        // single one can be asked about.
        for (size_t k = 0; k < 3; ++k)
            if (match.weights[k] > kEdge)
                return border.vertices[static_cast<size_t>(match.corners[k])] != 0;
        return false;
    }
    // The two corners after the zero one, wrapping round, are the ends of the edge: weights (0,
    // 0.4, 0.6) give corners 1 and 2, weights (0.5, 0, 0.5) give corners 2 and 0.
    const int32_t a = match.corners[static_cast<size_t>((zero + 1) % 3)];
    const int32_t b = match.corners[static_cast<size_t>((zero + 2) % 3)];
    return border.hasEdge(a, b);
}

// A copy of the model with only the positions replaced: vertex normals and closest-point trees
// read faces and positions.
CModel withPositions(const CModel& model, std::vector<Vector3> positions) {
    CModel copy;
    copy.faces = model.faces;
    copy.positions = std::move(positions);
    return copy;
}

// The similarity from SOURCE's landmarks to TARGET's, then into the work frame: centred on
// TARGET's box, scaled by its mean box edge.
struct Frames {
    Eigen::Matrix4d sourceToWork;
    Eigen::Matrix4d targetToWork;
    Eigen::Vector3d centre;
    double scale = 1; // TARGET's mean box edge
};

Frames workFrames(const CModel& source, const CModel& target,
                  const std::vector<LandmarkPair>& pairs) {
    Frames frames;
    // Least-squares rotation, translation and one uniform scale (the last argument). Points on one
    // line would leave the rotation about it open, which is why the span of the landmarks is
    // checked beforehand.
    const Eigen::Matrix4d similarity = Eigen::umeyama(landmarkPoints(pairs, source, true),
                                                      landmarkPoints(pairs, target, false), true);
    Vector3 min, max;
    getBounds(target, min, max);
    frames.centre = (toEigen(min) + toEigen(max)) / 2;
    frames.scale = matchTolerance(target, 1.0f);
    frames.targetToWork = Eigen::Matrix4d::Identity();
    // Maps x to (x - centre) / scale: with centre 10 and scale 4, the coordinate 14 becomes 1.
    // wrapModel undoes exactly this at its end, so the two must change together.
    frames.targetToWork.topLeftCorner<3, 3>() /= frames.scale;
    frames.targetToWork.topRightCorner<3, 1>() = -frames.centre / frames.scale;
    // The right-hand factor acts first: source to target coordinates, then into the work frame.
    frames.sourceToWork = frames.targetToWork * similarity;
    return frames;
}

std::vector<Vector3> transformed(const std::vector<Vector3>& points, const Eigen::Matrix4d& m) {
    // The matrices used here are affine, so the fourth coordinate stays 1 and can be dropped
    // without a division.
    std::vector<Vector3> out(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        out[i] = toVector((m * toEigen(points[i]).homogeneous()).head<3>());
    return out;
}

// Each vertex outside the skin, tied to the skin vertex nearest to it: the corner with the
// largest weight of its closest point on the skin's triangles.
std::vector<std::pair<int32_t, int32_t>> skinTies(const CModel& aligned,
                                                  const std::vector<uint8_t>& skin) {
    // The two lists run in parallel: points[k] is the position of vertex which[k].
    std::vector<Vector3> points;
    std::vector<int32_t> which;
    for (size_t v = 0; v < skin.size(); ++v)
        if (!skin[v]) {
            points.push_back(aligned.positions[v]);
            which.push_back(static_cast<int32_t>(v));
        }
    std::vector<std::pair<int32_t, int32_t>> ties;
    if (points.empty())
        return ties;
    SourceTriangles triangles = sourceTriangles(aligned);
    // Testing one corner is enough because the skin is a whole connected part, so a triangle does
    // not have corners on both sides.
    std::erase_if(triangles.list, [&](const SourceTriangle& t) {
        return !skin[static_cast<size_t>(t.corners[0])];
    });
    std::vector<SurfacePoint> matches;
    SurfaceQuery query;
    query.maxDistance = std::numeric_limits<float>::infinity();
    // No cosine lies below -1, so this limit turns the angle test off, and the zero vectors passed
    // as normals have no say in the matches.
    query.minCosine = -2;
    if (!triangles.list.empty()) {
        SurfaceSearch search(aligned, triangles);
        search.closestPoints(points, std::vector<Vector3>(points.size()), query, {}, matches);
    }
    for (size_t k = 0; k < points.size(); ++k) {
        int32_t nearest = -1;
        // When the skin has no triangles, the search is not run and matches stays empty, so the
        // size must be tested before the element is read.
        if (k < matches.size() && matches[k].reached()) {
            const auto& w = matches[k].weights;
            // Weights (0.2, 0.5, 0.3) choose corner 1; among equal weights the first corner wins.
            const auto best = std::max_element(w.begin(), w.end()) - w.begin();
            nearest = matches[k].corners[static_cast<size_t>(best)];
        } else { // a skin without faces: the nearest skin vertex itself
            double bestSquared = std::numeric_limits<double>::infinity();
            for (size_t v = 0; v < skin.size(); ++v)
                if (skin[v]) {
                    const double d =
                        (toEigen(aligned.positions[v]) - toEigen(points[k])).squaredNorm();
                    if (d < bestSquared) {
                        bestSquared = d;
                        nearest = static_cast<int32_t>(v);
                    }
                }
        }
        // Stored with the smaller index first: vertex 7 tied to skin vertex 40, or 40 to 7, both
        // give (7, 40).
        if (nearest >= 0)
            ties.emplace_back(std::min(nearest, which[k]), std::max(nearest, which[k]));
    }
    return ties;
}

// The schedule's alpha at step k of `steps`, geometric from high to low.
double alphaAt(const WrapOptions& options, int k) {
    const double high = options.stiffness[0], low = options.stiffness[1];
    // A single step uses the high value, which also keeps the divisor below from being 0.
    if (options.iterations <= 1 || high <= 0 || low <= 0)
        return high;
    // From 8 to 2 in three steps this gives 8, 4, 2: the ratio 0.25 is raised to 0, 0.5 and 1.
    return high * std::pow(low / high, static_cast<double>(k) / (options.iterations - 1));
}

} // namespace

std::string landmarkPairsProblem(const std::vector<LandmarkPair>& pairs, const CModel& source,
                                 const CModel& target, const std::string& where,
                                 const std::string& sourceLabel, const std::string& targetLabel) {
    const std::string sourceName = sourceLabel.empty() ? meshName(source) : sourceLabel;
    const std::string targetName = targetLabel.empty() ? meshName(target) : targetLabel;
    const std::string file = where.empty() ? std::string() : where + ": ";
    const auto sourceCount = static_cast<int64_t>(source.positions.size());
    const auto targetCount = static_cast<int64_t>(target.positions.size());
    // The ranges come first, because the span test at the end reads positions through these
    // indices.
    for (size_t k = 0; k < pairs.size(); ++k) {
        const LandmarkPair& pair = pairs[k];
        if (pair.source < 0 || pair.source >= sourceCount)
            return pairLabel(pair, k, where) + ": source vertex " + std::to_string(pair.source) +
                   " is out of range (" + sourceName + " has " + std::to_string(sourceCount) +
                   " vertices, numbered from 0)";
        if (pair.target < 0 || pair.target >= targetCount)
            return pairLabel(pair, k, where) + ": target vertex " + std::to_string(pair.target) +
                   " is out of range (" + targetName + " has " + std::to_string(targetCount) +
                   " vertices, numbered from 0)";
    }
    if (pairs.size() < 3)
        return file + "a wrap needs at least 3 landmark pairs, and there " +
               std::string(pairs.size() == 1 ? "is " : "are ") + std::to_string(pairs.size());
    // The source is tested first, so it is the side named when both are degenerate.
    for (bool sourceSide : {true, false})
        if (const std::string span =
                spanProblem(landmarkPoints(pairs, sourceSide ? source : target, sourceSide));
            !span.empty())
            return file + "the landmarks on " + (sourceSide ? sourceName : targetName) +
                   " lie on " + span +
                   "; place them around the face (eyes, mouth corners, nose, chin)";
    return {};
}

std::vector<double> surfaceDistances(const std::vector<Vector3>& points, const CModel& target) {
    // Points that get no match keep an infinite distance, as do all points when the target has no
    // usable triangle.
    std::vector<double> distances(points.size(), std::numeric_limits<double>::infinity());
    const SourceTriangles triangles = sourceTriangles(target);
    if (triangles.list.empty())
        return distances;
    SurfaceSearch search(target, triangles);
    SurfaceQuery query;
    query.maxDistance = std::numeric_limits<float>::infinity();
    query.minCosine = -2;
    std::vector<SurfacePoint> matches;
    search.closestPoints(points, std::vector<Vector3>(points.size()), query, {}, matches);
    for (size_t i = 0; i < points.size(); ++i)
        if (matches[i].reached())
            distances[i] =
                (toEigen(blendAt(matches[i], target.positions)) - toEigen(points[i])).norm();
    return distances;
}

// Checks the input, aligns both meshes in the work frame, then runs two nested loops: the outer
// lowers the stiffness, the inner repeats matching and solving until the vertices settle. Neither
// input is changed; a failed check or solve returns an error in place of a partial fit.
WrapResult wrapModel(const CModel& source, const CModel& target,
                     const std::vector<LandmarkPair>& pairs, const WrapOptions& options,
                     const WrapProgress& progress) {
    for (const CModel* model : {&source, &target}) {
        if (model->positions.empty())
            return failure(meshName(*model) + " has no vertices");
        // Has to precede the alignment: one NaN or infinity would spread through the bounds and
        // the solve into the other vertices.
        if (!std::all_of(model->positions.begin(), model->positions.end(), isFinite))
            return failure(meshName(*model) + " has a vertex whose coordinates are not all finite");
    }
    if (std::string problem = landmarkPairsProblem(pairs, source, target); !problem.empty())
        return failure(std::move(problem));
    // The negated comparisons reject NaN as well. Values above 0 are needed by the geometric
    // schedule and by the division by stiffness[0] in the loop.
    if (!(options.stiffness[0] > 0) || !(options.stiffness[1] > 0) || options.iterations < 1)
        return failure("the stiffness must be two numbers above 0 and the steps at least 1");

    const Frames frames = workFrames(source, target, pairs);
    const CModel work = withPositions(source, transformed(source.positions, frames.sourceToWork));
    const CModel workTarget =
        withPositions(target, transformed(target.positions, frames.targetToWork));
    const SourceTriangles workTriangles = sourceTriangles(workTarget);
    if (workTriangles.list.empty())
        return failure(meshName(target) + " has no face with an area to fit onto");
    if (sourceTriangles(work).list.empty())
        return failure(meshName(source) + " has no face with an area to fit");
    SurfaceSearch search(workTarget, workTriangles);
    if (!search.error().empty())
        return failure(search.error());
    // Taken from the unscaled target: its vertex indices are the same as those of workTarget, and
    // the matches are looked up by index.
    const MeshBorder border = meshBorder(target);

    const std::vector<uint8_t> skin = largestPart(source);
    std::vector<std::pair<int32_t, int32_t>> edges = meshEdges(source);
    // Vertices outside the skin get no surface matches, so without these extra edges nothing would
    // link their parts to the skin's movement.
    const auto ties = skinTies(work, skin);
    edges.insert(edges.end(), ties.begin(), ties.end());

    // Built once from the aligned positions, which stay the undeformed shape for the whole fit;
    // the steps hand it new weights and targets only.
    WrapSystem system(work.positions, edges, kGamma);
    std::vector<Vector3> targets(pairs.size());
    std::vector<int32_t> landmarkVertices(pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
        landmarkVertices[k] = static_cast<int32_t>(pairs[k].source);
        // Taken from workTarget, since the solve runs in work coordinates.
        targets[k] = workTarget.positions[static_cast<size_t>(pairs[k].target)];
    }
    std::vector<int32_t> skinVertices;
    for (size_t v = 0; v < skin.size(); ++v)
        if (skin[v])
            skinVertices.push_back(static_cast<int32_t>(v));

    SurfaceQuery query;
    // Compared in the work frame, so a limit of 0.1 means a tenth of the target's mean box edge,
    // not 0.1 model units.
    query.maxDistance =
        options.maxDistance ? *options.maxDistance : std::numeric_limits<float>::infinity();
    query.minCosine = minCosineFor(options.maxAngleDegrees);
    // Gives all pairs together the weight of the whole skin, so a few landmarks are not outvoted
    // by thousands of vertices: 5000 skin vertices and 10 pairs make 500 per pair.
    const double landmarkWeight = kLandmarkShare * static_cast<double>(skinVertices.size()) /
                                  static_cast<double>(pairs.size());

    CModel current = withPositions(source, work.positions);
    std::vector<Vector3> points(skinVertices.size());
    std::vector<SurfacePoint> matches;
    std::vector<WrapMatch> data;
    size_t steps = 0;
    for (int k = 0; k < options.iterations; ++k) {
        const double alpha = alphaAt(options, k);
        // Falls linearly with alpha, while the stiffness passed to the solver falls with its
        // square. At a quarter of the first alpha, a landmark weight of 500 is down to 125 and the
        // stiffness to a sixteenth, so the surface matches gain influence over both.
        const double beta2 = landmarkWeight * alpha / options.stiffness[0];
        for (int repeat = 0; repeat < kMaxRepeats; ++repeat) {
            // Recomputed in each repeat, because the angle test must compare the target with the
            // shape as it is now bent.
            const std::vector<Vector3> normals = vertexNormals(current);
            std::vector<Vector3> pointNormals(skinVertices.size());
            for (size_t s = 0; s < skinVertices.size(); ++s) {
                points[s] = current.positions[static_cast<size_t>(skinVertices[s])];
                pointNormals[s] = normals[static_cast<size_t>(skinVertices[s])];
            }
            search.closestPoints(points, pointNormals, query, {}, matches);
            data.clear();
            // A skin vertex without a match, or matched to the open border, is left out of this
            // solve only; its neighbours carry it through the stiffness, and it may find a match
            // in the next repeat.
            for (size_t s = 0; s < skinVertices.size(); ++s)
                if (matches[s].reached() && !onBorder(matches[s], border))
                    data.push_back({skinVertices[s], blendAt(matches[s], workTarget.positions)});
            std::string error;
            std::vector<Vector3> next =
                system.solve(alpha * alpha, data, landmarkVertices, targets, beta2, error);
            if (!error.empty())
                return failure(error);
            ++steps;
            double moved = 0;
            // Must run before the new positions replace the old ones. The mean covers all
            // vertices, also those outside the skin.
            for (size_t v = 0; v < next.size(); ++v)
                moved += (toEigen(next[v]) - toEigen(current.positions[v])).norm();
            current.positions = std::move(next);
            if (moved / static_cast<double>(current.positions.size()) < kSettled)
                break;
        }
        // Called once per stiffness step, not per solve: four steps report 0.25, 0.5, 0.75 and 1.
        if (progress)
            progress(static_cast<float>(k + 1) / static_cast<float>(options.iterations));
    }

    WrapResult result;
    result.ok = true;
    result.steps = steps;
    result.factorisations = system.factorisations();
    result.landmarks = pairs.size();
    result.skinVertices = skinVertices.size();
    result.otherVertices = source.positions.size() - skinVertices.size();
    result.positions.resize(current.positions.size());
    // The inverse of targetToWork alone, so the fitted mesh lies in the target's coordinates, not
    // in the source's.
    for (size_t v = 0; v < current.positions.size(); ++v)
        result.positions[v] =
            toVector(toEigen(current.positions[v]) * frames.scale + frames.centre);

    double sum = 0;
    for (size_t k = 0; k < pairs.size(); ++k) {
        // Measured in the target's coordinates and divided by its mean box edge, so results for
        // models of different size can be compared.
        const double d = (toEigen(result.positions[static_cast<size_t>(pairs[k].source)]) -
                          toEigen(target.positions[static_cast<size_t>(pairs[k].target)]))
                             .norm() /
                         frames.scale;
        sum += d * d;
        result.landmarkMax = std::max(result.landmarkMax, d);
    }
    result.landmarkRms = std::sqrt(sum / static_cast<double>(pairs.size()));

    std::vector<Vector3> skinPoints;
    for (int32_t v : skinVertices)
        skinPoints.push_back(result.positions[static_cast<size_t>(v)]);
    // Measured afresh without the distance, angle and border tests of the fit, so vertices the fit
    // left unmatched count here as well.
    std::vector<double> distances = surfaceDistances(skinPoints, target);
    sum = 0;
    for (double& d : distances) {
        d /= frames.scale;
        sum += d * d;
        result.surfaceMax = std::max(result.surfaceMax, d);
    }
    result.surfaceRms = std::sqrt(sum / static_cast<double>(std::max<size_t>(1, distances.size())));
    result.surfacePercentile95 = percentile(distances, 0.95);
    return result;
}

// Takes over everything from the source but the positions, then rebuilds the normals in their
// existing table. Corners that shared a normal still share one, so smooth areas and hard edges
// stay where they were.
void makeFittedModel(const CModel& source, const std::vector<Vector3>& positions, CModel& fitted) {
    fitted.assign(source);
    fitted.positions = positions;
    if (fitted.normals.empty())
        return;
    std::vector<Eigen::Vector3d> sums(fitted.normals.size(), Eigen::Vector3d::Zero());
    const auto count = static_cast<int64_t>(positions.size());
    for (const Face& face : fitted.faces) {
        const auto& c = face.positionIndices;
        // Faces with too few corners, a normal count that differs from the corner count, or an
        // index outside the positions add nothing to the normals.
        if (c.size() < 3 || face.normalIndices.size() != c.size() ||
            !std::all_of(c.begin(), c.end(), [&](int32_t v) { return v >= 0 && v < count; }))
            continue;
        // Sums the cross products of successive corners, with the last joined to the first. The
        // unit square in the xy plane gives (0, 0, 2): along the normal, with twice the area as
        // length. Unlike one corner's cross product, this also works when some corners lie on a
        // line.
        Eigen::Vector3d newell = Eigen::Vector3d::Zero(); // the polygon's area-weighted normal
        for (size_t k = 0; k < c.size(); ++k) {
            const Eigen::Vector3d p = toEigen(positions[static_cast<size_t>(c[k])]);
            const Eigen::Vector3d q =
                toEigen(positions[static_cast<size_t>(c[(k + 1) % c.size()])]);
            newell += p.cross(q);
        }
        if (!(newell.norm() > 0))
            continue;
        // Drops the area, so large and small faces count equally in a shared normal.
        newell.normalize();
        for (int32_t n : face.normalIndices)
            if (n >= 0 && static_cast<size_t>(n) < sums.size())
                sums[static_cast<size_t>(n)] += newell;
    }
    for (size_t n = 0; n < sums.size(); ++n)
        if (sums[n].norm() > 0) // a normal no face with an area uses stays as it was
            fitted.normals[n] = toVector(sums[n].normalized());
}

// Formats the measures as wrapModel left them, already divided by the mean box edge. Numbers have
// five decimals, so 0.00123456 shows as 0.00123, and the line about vertices outside the skin
// appears only when there are some.
std::string wrapReport(const WrapResult& result) {
    auto fixed = [](double value) {
        std::ostringstream text;
        text.setf(std::ios::fixed);
        text.precision(5);
        text << value;
        return text.str();
    };
    std::string text = "*** Wrap ***\r\n";
    text += "landmarks: " + std::to_string(result.landmarks) + ", residual RMS " +
            fixed(result.landmarkRms) + ", max " + fixed(result.landmarkMax) + "\r\n";
    text += "distance to the target's surface (" + std::to_string(result.skinVertices) +
            " skin vertices): RMS " + fixed(result.surfaceRms) + ", 95th percentile " +
            fixed(result.surfacePercentile95) + ", max " + fixed(result.surfaceMax) + "\r\n";
    if (result.otherVertices > 0)
        text += "vertices outside the skin, following it: " + std::to_string(result.otherVertices) +
                "\r\n";
    text += "(as fractions of the target's mean box edge)\r\n\r\n";
    return text;
}

} // namespace kalvex
