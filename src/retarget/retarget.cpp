/*
 * Rewrites morph records made on one mesh as records of another mesh with identical faces,
 * recomputing each displacement and keeping those that exceed a tolerance taken from the target.
 * Input is checked and every record placed on the source before any work starts, because the later
 * loops use one vertex number for both meshes. The chosen space then decides what is prepared once
 * for all records: nothing, a table of frames, or a gradient solver on top of the frame search.
 * After that the records are worked through in parallel, each writing only its own slot, and the
 * finished set is judged as a whole before it counts as a success.
 */
#include "retarget/retarget.h"

#include "base/parallel_for.h"
#include "morph/creation.h"
#include "morph/record_on_source.h"
#include "morph/refusals.h"
#include "morph/reports.h"
#include "retarget/gradient_transfer.h"
#include "retarget/local_frames.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>

namespace kalvex {
namespace {

// Starts from a fresh result, so ok stays false and any records or warnings gathered before the
// failure are dropped.
RetargetResult failure(std::string message) {
    RetargetResult result;
    result.error = std::move(message);
    return result;
}

std::string cornersText(const Face& face) {
    std::string text;
    for (int32_t c : face.positionIndices) {
        if (!text.empty())
            text.push_back(' ');
        // Widened to 64 bits before the 1 is added, since the largest int32_t would overflow.
        // Indices 0, 4, 7 come out as "1 5 8".
        text.append(std::to_string(static_cast<int64_t>(c) + 1));
    }
    return text;
}

// The record on the target: the kept vertices of the new displacements.
MorphTarget recordOnTarget(const MorphTarget& record, const CModel& target,
                           const std::vector<Vector3>& displacements, float tolerance) {
    MorphTarget out;
    reset(out);
    out.name = record.name;
    out.source = target.name;
    out.target = record.target;
    out.basept = static_cast<int32_t>(target.positions.size());
    // Needs no more displacements than the target has vertices, as v indexes both. The three
    // arrays grow together, so entry m of each describes the same vertex, and the indices come out
    // ascending without duplicates.
    for (size_t v = 0; v < displacements.size(); ++v)
        if (exceedsTolerance(displacements[v], tolerance)) {
            out.indices.push_back(static_cast<int32_t>(v));
            out.vertices.push_back(target.positions[v]);
            out.deltas.push_back(displacements[v]);
        }
    updateMaxDelta(out);
    return out;
}

// An exact test without tolerance: the smallest nonzero component counts as a move, and so does
// NaN, while negative zero does not.
bool moves(const Vector3& d) {
    return d.x != 0 || d.y != 0 || d.z != 0;
}

double lengthOf(const Vector3& d) {
    // Squared in double because a float square can overflow: a component of 1e25 squares to 1e50,
    // which only double holds.
    return std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                     static_cast<double>(d.z) * d.z);
}

// A d with `scale` (R d without): a move long enough to cross where the map changes takes the
// mean of A where it starts and where it ends (the trapezoid rule along its path).
Vector3 turnedAlong(const LocalFrames& search, const LocalFrame& start, const Vector3& from,
                    const Vector3& d, int32_t vertex, bool scale) {
    const Vector3 near = turned(start, d, scale);
    // Without scale the rotation at the start is the whole answer, however long the move. With a
    // radius of 2, moves up to 0.25 * 2 = 0.5 stop here as well.
    if (!scale || search.nearerThanBall(lengthOf(d)))
        return near;
    // The end point lies in the source's space, since both `from` and d are the source's; atPoint
    // searches its ball there.
    const Vector3 end{from.x + d.x, from.y + d.y, from.z + d.z};
    const Vector3 far = turned(search.atPoint(end, vertex), d, true);
    // Averaging the two mapped vectors equals applying the mean of the two maps, as both act on
    // the same d: (2, 0, 0) and (4, 0, 0) give (3, 0, 0).
    return {0.5f * (near.x + far.x), 0.5f * (near.y + far.y), 0.5f * (near.z + far.z)};
}

// The frames of every vertex a record moves, shared by the records: a table from vertex to frame.
struct SharedFrames {
    std::vector<int32_t> slot; // per vertex, or -1
    std::vector<LocalFrame> frames;
};

// One flag per source vertex: whether some record moves it.
std::vector<uint8_t> movedVertices(const MorphTargetList& records,
                                   const std::vector<RecordOnSource>& how, size_t count) {
    // The flags are the union over all records, so a vertex moved by several is marked once. `how`
    // must run parallel to `records`.
    std::vector<uint8_t> moved(count, 0);
    for (size_t k = 0; k < records.size(); ++k)
        for (size_t m = 0; m < how[k].entries(records[k]); ++m) {
            const int32_t v = how[k].vertex(records[k], m);
            if (v >= 0 && static_cast<size_t>(v) < count && moves(records[k].deltas[m]))
                moved[static_cast<size_t>(v)] = 1;
        }
    return moved;
}

SharedFrames framesOfMoved(const LocalFrames& search, const MorphTargetList& records,
                           const std::vector<RecordOnSource>& how, size_t count) {
    SharedFrames shared;
    shared.slot.assign(count, -1);
    const std::vector<uint8_t> moved = movedVertices(records, how, count);
    std::vector<int32_t> vertices;
    for (size_t v = 0; v < count; ++v)
        if (moved[v]) {
            // Taken before the push, so the slot equals the vertex's position in `vertices`. If
            // only vertices 2 and 5 move, slot[2] is 0, slot[5] is 1 and two frames are computed.
            shared.slot[v] = static_cast<int32_t>(vertices.size());
            vertices.push_back(static_cast<int32_t>(v));
        }
    // Relies on at() returning the frames in the order of its argument; otherwise the slots would
    // point to other vertices' frames.
    shared.frames = search.at(vertices);
    return shared;
}

} // namespace

std::string_view retargetSpaceName(RetargetSpace space) {
    switch (space) {
    case RetargetSpace::Global:
        return "global";
    case RetargetSpace::Local:
        return "local";
    case RetargetSpace::Gradient:
        return "gradient";
    }
    // Reached only by a value outside the enumerators; it gets the name of the default space.
    return "local";
}

// Compares against retargetSpaceName, so the two directions agree. The match is exact, case
// included: "Local" finds nothing. A new space must be added to this list too.
std::optional<RetargetSpace> retargetSpaceNamed(std::string_view name) {
    for (RetargetSpace space :
         {RetargetSpace::Global, RetargetSpace::Local, RetargetSpace::Gradient})
        if (retargetSpaceName(space) == name)
            return space;
    return std::nullopt;
}

std::string topologyDifference(const CModel& source, const std::string& sourceLabel,
                               const CModel& target, const std::string& targetLabel) {
    const std::string advice = "; retarget needs two characters of the same topology";
    if (source.positions.size() != target.positions.size())
        return targetLabel + " has " + std::to_string(target.positions.size()) + " vertices but " +
               sourceLabel + " has " + std::to_string(source.positions.size()) + advice;
    if (source.faces.size() != target.faces.size())
        return targetLabel + " has " + std::to_string(target.faces.size()) + " faces but " +
               sourceLabel + " has " + std::to_string(source.faces.size()) + advice;
    // The equal face counts checked above make f valid in both meshes.
    for (size_t f = 0; f < source.faces.size(); ++f) {
        const auto& a = source.faces[f].positionIndices;
        const auto& b = target.faces[f].positionIndices;
        // Sizes are compared first because std::equal reads as many corners from b as a has. Order
        // matters: corners 1 2 3 and 2 3 1 count as different.
        if (a.size() != b.size() || !std::equal(a.begin(), a.end(), b.begin()))
            return "face " + std::to_string(f + 1) + " of " + targetLabel + " has the corners " +
                   cornersText(target.faces[f]) + " but that of " + sourceLabel + " has " +
                   cornersText(source.faces[f]) +
                   " (faces and vertices counted from 1, as in the files)" + advice;
    }
    return {};
}

std::string nonFiniteVertex(const CModel& model, const std::string& label) {
    for (size_t v = 0; v < model.positions.size(); ++v) {
        const Vector3& p = model.positions[v];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return "vertex " + std::to_string(v + 1) + " of " + label +
                   " (counted from 1, as in the file) has a coordinate that is not a finite "
                   "number; retarget needs finite positions";
    }
    return {};
}

RetargetResult retargetMorphTargets(const CModel& source, const MorphTargetList& records,
                                    const CModel& target, const RetargetOptions& options,
                                    const RetargetProgress& progress) {
    if (!(std::isfinite(options.radius) && options.radius >= 0.0f))
        return failure("the radius must be a finite factor, not negative");
    if (records.empty())
        return failure("there is no morph target to retarget");
    if (source.positions.empty())
        return failure(meshName(source) + " has no vertices to retarget from");
    if (std::string why = topologyDifference(source, meshName(source), target, meshName(target));
        !why.empty())
        return failure(why);
    for (const CModel* mesh : {&source, &target})
        if (std::string why = nonFiniteVertex(*mesh, meshName(*mesh)); !why.empty())
            return failure(why);
    // From here on this is the vertex count of both meshes.
    const size_t count = source.positions.size();
    std::vector<RecordOnSource> how(records.size());
    for (size_t k = 0; k < records.size(); ++k)
        if (std::string why = placeOnSource(source, records[k], k, options.distanceFactor,
                                            options.byPosition, "retarget", how[k]);
            !why.empty())
            return failure(why);

    // Measured on the target, because it is applied to displacements already carried there.
    const float tolerance = matchTolerance(target, options.distanceFactor);
    const int threads = defaultThreadCount();
    RetargetResult result;
    // Sized before the threads start, so that each can assign its own element without the vector
    // ever growing.
    result.records.resize(records.size());
    // Every record on the threads, the largest first so that none is left to run alone at the
    // end; the progress is told from the calling thread.
    std::vector<size_t> order(records.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Changes only the order of the work: 10, 500 and 30 deltas run as records 1, 2, 0, yet
    // results are stored under the record's own index. Ties keep input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return records[a].deltas.size() > records[b].deltas.size();
    });
    // `start` is the fraction already reported by the preparation: with 0.5, two of four finished
    // records report 0.75.
    auto onThreads = [&](float start, const auto& work) {
        std::atomic<size_t> done{0};
        const std::thread::id caller = std::this_thread::get_id();
        forEachIndex(order.size(), threads, [&](size_t i) {
            work(order[i]);
            const size_t finished = ++done;
            // Records finished by other threads are counted too, but show only when the calling
            // thread next finishes one.
            if (progress && std::this_thread::get_id() == caller)
                progress(start + (1.0f - start) * static_cast<float>(finished) /
                                     static_cast<float>(order.size()));
        });
        // The last record may finish on another thread, so the end is reported here in any case.
        if (progress)
            progress(1.0f);
    };
    // A record's displacements on the source, made on its thread: only a few are alive at once.
    auto displacements = [&](size_t k) {
        return displacementsOnSource(source, records[k], how[k]);
    };
    if (options.space == RetargetSpace::Global) {
        onThreads(0.0f, [&](size_t k) {
            result.records[k] = recordOnTarget(records[k], target, displacements(k), tolerance);
        });
    } else {
        // Here matchTolerance turns the radius factor into a distance: a mean box edge of 40 and a
        // factor of 0.05 give 2.
        const LocalFrames search(source, target, matchTolerance(source, options.radius));
        if (options.space == RetargetSpace::Local) {
            // A vertex's frame depends on the two meshes and the radius, not on the record, so
            // each is computed once however many records move the vertex.
            const SharedFrames shared = framesOfMoved(search, records, how, count);
            if (progress)
                progress(0.5f);
            onThreads(0.5f, [&](size_t k) {
                std::vector<Vector3> d = displacements(k);
                // Replacing d in place is sound because each vertex's new value depends only on
                // its own old one. The slot test keeps -1 from being used as an index.
                for (size_t v = 0; v < count; ++v)
                    if (moves(d[v]) && shared.slot[v] >= 0)
                        d[v] = turnedAlong(
                            search, shared.frames[static_cast<size_t>(shared.slot[v])],
                            source.positions[v], d[v], static_cast<int32_t>(v), options.scale);
                result.records[k] = recordOnTarget(records[k], target, d, tolerance);
            });
        } else {
            const GradientTransfer transfer(source, target, movedVertices(records, how, count),
                                            search);
            if (progress)
                progress(0.1f);
            std::vector<std::string> errors(records.size());
            onThreads(0.1f, [&](size_t k) {
                const std::vector<Vector3> d = displacements(k);
                // Gives the solver the Local result with scale for the vertices it asks about. The
                // last argument is true whatever options.scale says, and the frames are computed
                // on request instead of coming from a shared table.
                auto anchors = [&](const std::vector<int32_t>& vertices) {
                    std::vector<Vector3> out(vertices.size());
                    for (size_t a = 0; a < vertices.size(); ++a) {
                        const auto v = static_cast<size_t>(vertices[a]);
                        out[a] = turnedAlong(search, search.at(vertices[a]), source.positions[v],
                                             d[v], vertices[a], true);
                    }
                    return out;
                };
                try {
                    result.records[k] = recordOnTarget(records[k], target,
                                                       transfer.transfer(d, anchors), tolerance);
                } catch (const std::runtime_error& error) {
                    // Kept as text in the record's own slot, so the other records still run to
                    // their end.
                    errors[k] = recordLabel(records[k], k) + ": " + error.what();
                }
            });
            // Scanned in input order, so with several failures the first record's is reported,
            // whichever thread failed first.
            for (const std::string& error : errors)
                if (!error.empty())
                    return failure(error);
        }
    }

    // Needs every record finished, as it judges the set together. Warnings go straight into the
    // result and survive only if there is no refusal.
    if (std::string refusal =
            judgeCarriedRecords(records, result.records, target, tolerance, result.warnings);
        !refusal.empty())
        return failure(std::move(refusal));
    result.ok = true;
    return result;
}

std::string retargetReport(const RetargetResult& result) {
    // Pointers into `result`, which outlives this call, so no record is copied.
    std::vector<const MorphTarget*> records;
    for (const MorphTarget& record : result.records)
        records.push_back(&record);
    return editReport("Retarget MT", records);
}

} // namespace kalvex
