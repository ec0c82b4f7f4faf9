/*
 * Carries morph targets from a source mesh onto a target mesh by matching target vertices to
 * points on the source surface and blending each record's source displacements there. The matching
 * runs once and is shared: transferOntoPart checks the input, places the records on the source,
 * runs the closest-point pass, prepares the optional fill and then calls transferRecord per
 * record. What the records share sits in one Pass, which must be complete before they start, since
 * several threads then read it. The vertices a record moves beyond the tolerance are gathered by
 * keepMoved in ascending order.
 */
#include "transfer/transfer.h"

#include "base/parallel_for.h"
#include "morph/creation.h"
#include "morph/record_on_source.h"
#include "morph/refusals.h"
#include "transfer/harmonic_fill.h"
#include "transfer/surface_query.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace kalvex {
namespace {

TransferResult failure(std::string message) {
    TransferResult result;
    result.error = std::move(message);
    return result;
}

// An empty usersBegin means that no lists were made, and transferRecord chooses its path by that.
struct Pass {
    std::vector<SurfacePoint> matches;
    // Per source vertex, the target vertices whose match weighs it (CSR): a record then visits
    // only the target vertices its own vertices reach.
    std::vector<size_t> usersBegin;
    std::vector<int32_t> users;
    // Borrowed: the unique_ptr in transferOntoPart owns it and must live until the last record is
    // done.
    const HarmonicFill* fill = nullptr; // set when out-of-reach vertices are filled
    float tolerance = 0;                // of the target
};

// A counting sort in two passes over the matches. Counts go one slot up, so the running sum turns
// them into list starts: counts 2, 0, 1 are stored as 0, 2, 0, 1 and become 0, 2, 2, 3, which
// leaves source vertex 1 an empty list. Both passes must skip the same corners, or the second
// would write outside the lists the first one sized.
void listUsers(Pass& pass, size_t sourceCount) {
    pass.usersBegin.assign(sourceCount + 1, 0);
    for (const SurfacePoint& m : pass.matches)
        if (m.reached())
            for (size_t k = 0; k < 3; ++k)
                if (m.weights[k] != 0)
                    ++pass.usersBegin[static_cast<size_t>(m.corners[k]) + 1];
    for (size_t s = 0; s < sourceCount; ++s)
        pass.usersBegin[s + 1] += pass.usersBegin[s];
    pass.users.resize(pass.usersBegin[sourceCount]);
    // A copy to advance while filling; usersBegin itself must keep the starts for reachedUsers.
    std::vector<size_t> cursor(pass.usersBegin.begin(), pass.usersBegin.end() - 1);
    for (size_t v = 0; v < pass.matches.size(); ++v) {
        const SurfacePoint& m = pass.matches[v];
        if (m.reached())
            for (size_t k = 0; k < 3; ++k)
                if (m.weights[k] != 0)
                    pass.users[cursor[static_cast<size_t>(m.corners[k])]++] =
                        static_cast<int32_t>(v);
    }
}

// One bit per target vertex: set for those that a record's source vertices reach.
std::vector<uint64_t> reachedUsers(const Pass& pass, const MorphTarget& record,
                                   const RecordOnSource& how, size_t targetCount) {
    // Rounded up to whole words: 65 vertices take two.
    std::vector<uint64_t> marked((targetCount + 63) / 64, 0);
    const size_t sourceCount = pass.usersBegin.size() - 1;
    for (size_t m = 0; m < how.entries(record); ++m) {
        const int32_t s = how.vertex(record, m);
        if (s < 0 || static_cast<size_t>(s) >= sourceCount)
            continue;
        for (size_t u = pass.usersBegin[static_cast<size_t>(s)];
             u < pass.usersBegin[static_cast<size_t>(s) + 1]; ++u) {
            const auto v = static_cast<size_t>(pass.users[u]);
            // Vertex 70 is bit 6 of word 1. Setting a bit twice changes nothing, so a target
            // vertex listed under several corners of its triangle is still visited once.
            marked[v >> 6] |= uint64_t{1} << (v & 63);
        }
    }
    return marked;
}

// The kept vertices of a record, found on `threads` threads over ranges of 64-vertex blocks and
// joined in vertex order. displacement(v, d) sets d and says whether v can move at all.
template <class Displacement>
void keepMoved(MorphTarget& out, const CModel& target, float tolerance, int threads,
               const Displacement& displacement) {
    const size_t count = target.positions.size();
    const size_t blocks = (count + 63) / 64;
    // With no vertices there are no ranges, so the divisions by ranges below never run. Otherwise
    // threads must be at least 1, or nothing would be kept.
    const size_t ranges = std::min(blocks, static_cast<size_t>(threads) * 4);
    std::vector<std::vector<int32_t>> indices(ranges);
    std::vector<std::vector<Vector3>> deltas(ranges);
    forEachIndex(ranges, threads, [&](size_t r) {
        // Neighbouring ranges use the same formula for their common border, so they neither
        // overlap nor leave gaps. 600 vertices on one thread give 10 blocks and 4 ranges,
        // beginning at 0, 128, 320 and 448; the last is cut from 640 to 600.
        const size_t begin = std::min(count, blocks * r / ranges * 64);
        const size_t end = std::min(count, blocks * (r + 1) / ranges * 64);
        for (size_t v = begin; v < end; ++v) {
            Vector3 d;
            // The order matters: displacement may return false without setting d.
            if (displacement(v, d) && exceedsTolerance(d, tolerance)) {
                indices[r].push_back(static_cast<int32_t>(v));
                deltas[r].push_back(d);
            }
        }
    });
    // The start of each range's share of the output. It lets the second loop write separate slices
    // without a lock, and the result doesn't depend on which range finished first.
    std::vector<size_t> first(ranges + 1, 0);
    for (size_t r = 0; r < ranges; ++r)
        first[r + 1] = first[r] + indices[r].size();
    out.indices.resize(first[ranges]);
    out.deltas.resize(first[ranges]);
    out.vertices.resize(first[ranges]);
    forEachIndex(ranges, threads, [&](size_t r) {
        std::copy(indices[r].begin(), indices[r].end(), out.indices.begin() + first[r]);
        std::copy(deltas[r].begin(), deltas[r].end(), out.deltas.begin() + first[r]);
        // The stored position is the target's own, without the delta added.
        for (size_t m = first[r]; m < first[r + 1]; ++m) {
            Vector3 position = target.positions[static_cast<size_t>(out.indices[m])];
            out.vertices[m] = position;
        }
    });
}

// Blends one record's displacements, indexed by source vertex, in one of three ways: over all
// vertices when a fill is set, over the marked ones when user lists exist, otherwise over every
// reached one.
MorphTarget transferRecord(const CModel& source, const MorphTarget& record,
                           const RecordOnSource& how, const CModel& target, const Pass& pass,
                           int threads) {
    MorphTarget out;
    reset(out);
    out.name = record.name;
    out.source = target.name;
    out.target = record.target;
    out.basept = static_cast<int32_t>(target.positions.size());
    const std::vector<Vector3> d = displacementsOnSource(source, record, how);
    const auto& matches = pass.matches;
    if (pass.fill) {
        std::vector<Vector3> values(target.positions.size());
        for (size_t v = 0; v < values.size(); ++v)
            if (matches[v].reached())
                values[v] = blendAt(matches[v], d);
        pass.fill->fill(values);
        // No vertex is ruled out here, because one without a match may have got its value from the
        // fill; only the tolerance decides.
        keepMoved(out, target, pass.tolerance, threads, [&](size_t v, Vector3& delta) {
            delta = values[v];
            return true;
        });
    } else if (!pass.usersBegin.empty()) {
        const std::vector<uint64_t> marked =
            reachedUsers(pass, record, how, target.positions.size());
        keepMoved(out, target, pass.tolerance, threads, [&](size_t v, Vector3& delta) {
            // No reached() test is needed before blendAt: listUsers enters only reached matches,
            // so a set bit implies one.
            if (!((marked[v >> 6] >> (v & 63)) & 1))
                return false;
            delta = blendAt(matches[v], d);
            return true;
        });
    } else {
        keepMoved(out, target, pass.tolerance, threads, [&](size_t v, Vector3& delta) {
            if (!matches[v].reached())
                return false;
            delta = blendAt(matches[v], d);
            return true;
        });
    }
    updateMaxDelta(out);
    return out;
}

} // namespace

// Passing no kept tolerance makes the tolerance come from the options and has the finished records
// judged.
TransferResult transferMorphTargets(const CModel& source, const MorphTargetList& records,
                                    const CModel& target, const TransferOptions& options,
                                    const TransferProgress& progress) {
    return transferOntoPart(source, records, target, options, progress, {});
}

TransferResult transferOntoPart(const CModel& source, const MorphTargetList& records,
                                const CModel& target, const TransferOptions& options,
                                const TransferProgress& progress,
                                std::optional<float> keptTolerance) {
    // Written as a negated range test so that NaN is refused too, as it is for the distance below.
    if (!(options.maxAngleDegrees >= 0.0f && options.maxAngleDegrees <= 180.0f))
        return failure("the largest angle must lie between 0 and 180 degrees");
    if (options.maxDistance && !(*options.maxDistance >= 0.0f))
        return failure("the largest distance must not be negative");
    if (records.empty())
        return failure("there is no morph target to transfer");
    // The target's normals on a thread of their own while the source's triangles and tree are
    // built.
    std::vector<Vector3> normals;
    // Declared after normals, so on an early return the jthread is destroyed first and joins
    // before the vector it writes to goes away.
    std::jthread normalsThread([&] { normals = vertexNormals(target); });
    const SourceTriangles triangles = sourceTriangles(source);
    if (triangles.list.empty())
        return failure(meshName(source) +
                       " has no faces; the transfer needs the source's surface (faces of three "
                       "or more corners)");
    if (target.positions.empty())
        return failure(meshName(target) + " has no vertices to transfer to");
    std::vector<RecordOnSource> how(records.size());
    for (size_t k = 0; k < records.size(); ++k)
        if (std::string why = placeOnSource(source, records[k], k, options.distanceFactor,
                                            options.byPosition, "transfer", how[k]);
            !why.empty())
            return failure(why);

    // The closest-point pass, shared by every record: 80% of the progress.
    SurfaceQuery query;
    // The option is a factor that is scaled by the source, not a length; when it is not set there
    // is no limit.
    query.maxDistance = options.maxDistance ? matchTolerance(source, *options.maxDistance)
                                            : std::numeric_limits<float>::infinity();
    query.minCosine = minCosineFor(options.maxAngleDegrees);
    query.angleReach = matchTolerance(source, kAngleReachFactor);
    SurfaceSearch search(source, triangles);
    // The search reads normals, so the thread must have finished before closestPoints starts.
    normalsThread.join();
    if (!search.error().empty())
        return failure(search.error());
    Pass pass;
    search.closestPoints(
        target.positions, normals, query,
        [&](float done) {
            if (progress)
                progress(0.8f * done);
        },
        pass.matches);

    TransferResult result;
    result.targetVertices = target.positions.size();
    std::vector<uint8_t> known(target.positions.size());
    for (size_t v = 0; v < known.size(); ++v)
        known[v] = pass.matches[v].reached() ? 1 : 0;
    result.outOfReach = static_cast<size_t>(std::count(known.begin(), known.end(), 0));
    std::unique_ptr<HarmonicFill> fill;
    // fillUsed is set even if no vertex can be filled. pass.fill then stays null, the records take
    // the paths without a fill, and the report says "0 filled".
    if (options.fill && result.outOfReach > 0) {
        fill = std::make_unique<HarmonicFill>(target, known);
        result.fillUsed = true;
        result.filled = fill->fillable();
        if (fill->fillable() > 0)
            pass.fill = fill.get();
    }
    // Scaled by the target here, whereas the search distances are scaled by the source.
    pass.tolerance =
        keptTolerance ? *keptTolerance : matchTolerance(target, options.distanceFactor);
    // With several records, each visits only the target vertices its own vertices reach.
    if (!pass.fill && records.size() > 1)
        listUsers(pass, source.positions.size());

    // One record on all threads; several one per thread, in rounds that report progress.
    result.records.resize(records.size());
    const auto threads = static_cast<size_t>(hardwareThreadCount());
    const int threadsPerRecord = records.size() == 1 ? static_cast<int>(threads) : 1;
    // Ten records on 8 threads run as rounds of 8 and 2, reporting 0.96 and then 1. The thread
    // count must be at least 1, or the loop would not advance.
    for (size_t begin = 0; begin < records.size(); begin += threads) {
        const size_t end = std::min(records.size(), begin + threads);
        forEachIndex(end - begin, static_cast<int>(threads), [&](size_t i) {
            const size_t k = begin + i;
            result.records[k] =
                transferRecord(source, records[k], how[k], target, pass, threadsPerRecord);
        });
        if (progress)
            progress(0.8f + 0.2f * static_cast<float>(end) / static_cast<float>(records.size()));
    }

    if (keptTolerance) { // a part: the caller judges the whole
        result.ok = true;
        return result;
    }
    // A refusal replaces the whole result, so the records and warnings gathered so far are dropped
    // with it.
    if (std::string refusal =
            judgeCarriedRecords(records, result.records, target, pass.tolerance, result.warnings);
        !refusal.empty())
        return failure(std::move(refusal));
    result.ok = true;
    return result;
}

// Each record's line gives the kept vertices over the target's vertex count, such as "name:
// 120/5000". The last line adds the filled count or "left at 0" only if some vertex was out of
// reach.
std::string transferReport(const TransferResult& result) {
    std::string text = "*** Transfer MT ***\r\n";
    for (const MorphTarget& record : result.records)
        text += record.name + ": " + std::to_string(record.indices.size()) + "/" +
                std::to_string(record.basept) + "\r\n";
    text += "out of reach: " + std::to_string(result.outOfReach) + "/" +
            std::to_string(result.targetVertices) + " vertices";
    if (result.outOfReach > 0)
        text += result.fillUsed ? ", " + std::to_string(result.filled) + " filled" : ", left at 0";
    text += "\r\n\r\n";
    return text;
}

} // namespace kalvex
