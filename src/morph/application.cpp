#include "morph/application.h"

#include "base/parallel_for.h"
#include "model/mesh_preparation.h"
#include "model/moved_part.h"
#include "morph/position_map.h"

#include <algorithm>
#include <atomic>
#include <span>

namespace kalvex {
namespace {

// Below this many vertex moves per thread, threads cost more than they save.
constexpr size_t kMinMovesPerThread = 32768;

// Model 2 no longer has model 1's shape (or links): only a rebuild makes the undo step sound.
bool model2OutOfStep(const MorphDocument& doc) {
    const CModel& m2 = doc.model2;
    return m2.positions.size() != doc.model1.positions.size() ||
           m2.vertexLinks.size() != m2.positions.size();
}

bool cacheMatches(const ApplicationCache& cache, const CModel& model2) {
    return cache.valid && cache.model2Positions == model2.positions.data() &&
           cache.positionCount == model2.positions.size() && cache.faceCount == model2.faces.size();
}

void rescanChangedFlags(MorphDocument& doc) {
    ApplicationCache& cache = doc.applicationCache;
    const CModel& m2 = doc.model2;
    cache.invalidate();
    for (size_t j = 0; j < m2.vertexLinks.size(); ++j)
        if (m2.vertexLinks[j].changed)
            cache.changedVertices.push_back(static_cast<int32_t>(j));
    cache.valid = true;
    cache.model2Positions = m2.positions.data();
    cache.positionCount = m2.positions.size();
    cache.faceCount = m2.faces.size();
}

// Whether every vertex the cache lists still has its `changed` flag (nobody else touched them).
bool cacheAgreesWithFlags(const MorphDocument& doc) {
    const std::vector<int32_t>& changed = doc.applicationCache.changedVertices;
    const auto& links = doc.model2.vertexLinks;
    return std::all_of(changed.begin(), changed.end(),
                       [&links](int32_t v) { return links[static_cast<size_t>(v)].changed; });
}

// Makes the cache list exactly the vertices whose flag is set: those an application moved since
// the rebuild, which the next moves restore first.
void followChangedFlags(MorphDocument& doc) {
    if (!cacheMatches(doc.applicationCache, doc.model2) || !cacheAgreesWithFlags(doc))
        rescanChangedFlags(doc);
}

// position += weight * delta, formed in double and rounded to float once.
void addWeighted(Vector3& position, float weight, const Vector3& delta) {
    const double w = weight;
    position.x = static_cast<float>(w * delta.x + position.x);
    position.y = static_cast<float>(w * delta.y + position.y);
    position.z = static_cast<float>(w * delta.z + position.z);
}

bool validVertex(const CModel& model, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < model.positions.size();
}

// One record's part in an application: the model 2 vertices its displacements go to.
struct RecordMoves {
    const MorphTarget* record;
    const std::vector<int32_t>* targets; // indices, or the position map
    size_t count;
    bool selected;
};

// The records taking part, in list order; by-position records get their map first (against
// model 1, which application never moves, so building them all first changes nothing).
std::vector<RecordMoves> recordMoves(MorphDocument& doc, size_t selected) {
    std::vector<RecordMoves> parts;
    for (size_t k = 0; k < doc.MTList.size(); ++k) {
        if (doc.selectedOnly && k != selected)
            continue;
        MorphTarget& record = doc.MTList[k];
        const std::vector<int32_t>* targets = &record.indices;
        if (record.byPosition) {
            if (record.positionMap.empty())
                buildPositionMap(doc, static_cast<int32_t>(k));
            targets = &record.positionMap;
        } else if (doc.model1.positions.size() != static_cast<size_t>(std::max(record.basept, 0))) {
            continue; // made on a mesh of another vertex count
        }
        parts.push_back(
            {&record, targets, std::min(targets->size(), record.deltas.size()), k == selected});
    }
    return parts;
}

// Where the entries of vertices [low, high) lie in a list of vertex numbers: for a list in
// ascending order its stretch of them, for any other the whole list.
struct Stretch {
    size_t begin = 0;
    size_t end = 0;
};

Stretch stretchOf(const int32_t* list, size_t count, bool sorted, int64_t low, int64_t high) {
    if (!sorted)
        return {0, count};
    const int32_t* first = std::lower_bound(list, list + count, low);
    const int32_t* last = std::lower_bound(first, list + count, high);
    return {static_cast<size_t>(first - list), static_cast<size_t>(last - list)};
}

// Restores every vertex an earlier application moved (the cache's list), mark included, then adds
// every part's displacements to model 2 and flags the moved vertices. Each vertex takes its
// displacements in list and entry order, as one pass would give them; a large application is
// split by vertex number, each range of vertices on its own thread, so no two threads touch one
// vertex. Returns the number of moves.
int64_t moveVertices(MorphDocument& doc, const std::vector<RecordMoves>& parts) {
    const std::vector<int32_t>& restored = doc.applicationCache.changedVertices;
    const auto& marks = doc.model1.vertexLinks;
    size_t entries = restored.size();
    for (const RecordMoves& part : parts)
        entries += part.count;
    const size_t vertexCount = doc.model2.positions.size();
    const size_t ranges = entries >= 2 * kMinMovesPerThread && vertexCount > 0
                              ? static_cast<size_t>(defaultThreadCount())
                              : 1;
    const size_t step = (vertexCount + ranges - 1) / ranges;
    std::vector<std::vector<int32_t>> newlyChanged(ranges);
    std::vector<int64_t> moved(ranges, 0);
    // A list in ascending order (as records usually keep their vertices, and as the restored list
    // then comes out) gives each range its own stretch; any other is read whole by every range.
    const bool restoredSorted = std::is_sorted(restored.begin(), restored.end());
    std::vector<uint8_t> partSorted(parts.size());
    for (size_t k = 0; k < parts.size(); ++k)
        partSorted[k] =
            std::is_sorted(parts[k].targets->data(), parts[k].targets->data() + parts[k].count);
    forEachIndex(ranges, static_cast<int>(ranges), [&](size_t r) {
        const auto low = static_cast<int64_t>(r * step);
        const auto high = static_cast<int64_t>(std::min(vertexCount, (r + 1) * step));
        const Stretch earlierStretch =
            stretchOf(restored.data(), restored.size(), restoredSorted, low, high);
        for (size_t k = earlierStretch.begin; k < earlierStretch.end; ++k) {
            const int32_t earlier = restored[k];
            if (earlier < low || earlier >= high)
                continue;
            const auto j = static_cast<size_t>(earlier);
            doc.model2.positions[j] = doc.model1.positions[j];
            doc.model2.vertexLinks[j].marked = j < marks.size() && marks[j].marked;
        }
        for (size_t p = 0; p < parts.size(); ++p) {
            const RecordMoves& part = parts[p];
            const int32_t* targets = part.targets->data();
            const Stretch stretch = stretchOf(targets, part.count, partSorted[p] != 0, low, high);
            for (size_t m = stretch.begin; m < stretch.end; ++m) {
                const int32_t target = targets[m];
                if (target < low || target >= high)
                    continue; // another range's, or no vertex at all
                const auto j = static_cast<size_t>(target);
                Vector3& position = doc.model2.positions[j];
                addWeighted(position, part.record->weight, part.record->deltas[m]);
                VertexLink& link = doc.model2.vertexLinks[j];
                if (part.selected)
                    link.marked = true;
                if (!link.changed) {
                    link.changed = true;
                    newlyChanged[r].push_back(target);
                }
                ++moved[r];
            }
        }
    });
    int64_t total = 0;
    for (size_t r = 0; r < ranges; ++r) {
        std::vector<int32_t>& list = doc.applicationCache.changedVertices;
        list.insert(list.end(), newlyChanged[r].begin(), newlyChanged[r].end());
        total += moved[r];
    }
    return total;
}

// Extends the moved part by the vertices that became changed since the last call.
void extendMovedPart(MorphDocument& doc) {
    ApplicationCache& cache = doc.applicationCache;
    const CModel& m2 = doc.model2;
    if (!cache.movedPart.fits(m2)) {
        cache.movedPart.reset(m2);
        cache.verticesInPart = 0;
    }
    for (; cache.verticesInPart < cache.changedVertices.size(); ++cache.verticesInPart)
        cache.movedPart.add(m2, cache.changedVertices[cache.verticesInPart]);
}

// Every face normal, and with `clusters` every cluster, as a full recomputation would give
// them: outside the moved part model 2 has model 1's positions and face normals, so model 1's
// clusters stand there; after a rebuild the face normals are all computed once.
void refreshNormals(MorphDocument& doc, bool clusters) {
    ApplicationCache& cache = doc.applicationCache;
    CModel& m2 = doc.model2;
    extendMovedPart(doc);
    if (cache.faceNormalsFresh && m2.faceNormals.size() == m2.faces.size()) {
        computeFaceNormals(m2, cache.movedPart.faces());
    } else {
        computeFaceNormals(m2);
        cache.faceNormalsFresh = true;
    }
    if (clusters)
        computeSmoothNormals(m2, cache.movedPart.vertices());
}

} // namespace

void resetModel2(MorphDocument& doc) {
    doc.model2.assign(doc.model1);
    doc.model2.name = "MT_Applied";
    // A model 1 that was never prepared brings no links; application needs one per position.
    if (doc.model2.vertexLinks.size() != doc.model2.positions.size())
        buildVertexLinks(doc.model2);
    clearChangedFlags(doc.model2);
    for (MorphTarget& record : doc.MTList)
        record.positionMap.clear();

    ApplicationCache& cache = doc.applicationCache;
    cache.invalidate();
    cache.valid = true;
    cache.model2Positions = doc.model2.positions.data();
    cache.positionCount = doc.model2.positions.size();
    cache.faceCount = doc.model2.faces.size();
}

namespace {

// Record k's displacements at `weight` added onto model 1, its position map (if by position)
// already built against the unmoved model.
int64_t addRecordToModel1(MorphDocument& doc, size_t k, float weight) {
    std::vector<Vector3>& positions = doc.model1.positions;
    const MorphTarget& record = doc.MTList[k];
    const bool byIndex = !record.byPosition;
    if (byIndex && positions.size() != static_cast<size_t>(std::max(record.basept, 0)))
        return 0; // made on a mesh of another vertex count
    const std::vector<int32_t>& targets = byIndex ? record.indices : record.positionMap;
    const size_t count = std::min(targets.size(), record.deltas.size());
    int64_t moved = 0;
    // A position map follows the record's order, not the model's: its targets are fetched ahead.
    constexpr size_t kAhead = 16;
    for (size_t m = 0; m < count; ++m) {
        if (const size_t ahead = m + kAhead;
            ahead < count && validVertex(doc.model1, targets[ahead]))
            __builtin_prefetch(&positions[static_cast<size_t>(targets[ahead])]);
        const int32_t target = targets[m];
        if (!validVertex(doc.model1, target))
            continue;
        addWeighted(positions[static_cast<size_t>(target)], weight, record.deltas[m]);
        ++moved;
    }
    return moved;
}

// The vertices each record's displacements go to (empty for a record made on a mesh of another
// vertex count), when every list ascends, as the lists that create makes do, and they are long
// enough to be worth threads; none otherwise.
std::vector<std::span<const int32_t>> ascendingTargets(const MorphDocument& doc) {
    std::vector<std::span<const int32_t>> lists;
    size_t entries = 0;
    for (const MorphTarget& record : doc.MTList) {
        const bool byIndex = !record.byPosition;
        const std::vector<int32_t>& targets = byIndex ? record.indices : record.positionMap;
        const size_t count = std::min(targets.size(), record.deltas.size());
        if (byIndex &&
            doc.model1.positions.size() != static_cast<size_t>(std::max(record.basept, 0)))
            lists.emplace_back();
        else
            lists.emplace_back(targets.data(), count);
        entries += lists.back().size();
    }
    if (entries < (size_t{1} << 16))
        return {};
    std::atomic<bool> ascending{true};
    forEachIndex(lists.size(), defaultThreadCount(), [&](size_t k) {
        if (ascending.load(std::memory_order_relaxed) &&
            !std::is_sorted(lists[k].begin(), lists[k].end()))
            ascending = false;
    });
    return ascending ? lists : std::vector<std::span<const int32_t>>{};
}

// addRecordToModel1 of every record in order, in ranges of vertices side by side: each range
// finds its part of every list by bisection, so every vertex gets the records' displacements in
// the same order as one pass gives them.
int64_t addAllInRanges(MorphDocument& doc, const std::vector<std::span<const int32_t>>& lists) {
    std::vector<Vector3>& positions = doc.model1.positions;
    std::atomic<int64_t> moved{0};
    forEachRange(positions.size(), 65536, [&](size_t begin, size_t end) {
        int64_t own = 0;
        for (size_t k = 0; k < lists.size(); ++k) {
            const std::span<const int32_t> targets = lists[k];
            const auto first =
                std::lower_bound(targets.begin(), targets.end(), static_cast<int32_t>(begin));
            const auto last =
                std::lower_bound(first, targets.end(), static_cast<int64_t>(end),
                                 [](int32_t target, int64_t bound) { return target < bound; });
            const float weight = doc.MTList[k].weight;
            const std::vector<Vector3>& deltas = doc.MTList[k].deltas;
            for (auto m = first; m != last; ++m)
                addWeighted(positions[static_cast<size_t>(*m)], weight,
                            deltas[static_cast<size_t>(m - targets.begin())]);
            own += last - first;
        }
        moved += own;
    });
    return moved.load();
}

} // namespace

int64_t applyAllToModel1(MorphDocument& doc) {
    if (doc.model1.positions.empty())
        return 0;
    for (size_t k = 0; k < doc.MTList.size(); ++k)
        if (doc.MTList[k].byPosition)
            buildPositionMap(doc, static_cast<int32_t>(k));
    if (const auto lists = ascendingTargets(doc); !lists.empty())
        return addAllInRanges(doc, lists);
    int64_t moved = 0;
    for (size_t k = 0; k < doc.MTList.size(); ++k)
        moved += addRecordToModel1(doc, k, doc.MTList[k].weight);
    return moved;
}

int64_t applyOneToModel1(MorphDocument& doc, size_t k, float weight) {
    if (doc.model1.positions.empty() || k >= doc.MTList.size())
        return 0;
    if (doc.MTList[k].byPosition)
        buildPositionMap(doc, static_cast<int32_t>(k));
    return addRecordToModel1(doc, k, weight);
}

ApplicationOutcome applyMorphTargets(MorphDocument& doc, float weight,
                                     const ApplicationOptions& options) {
    ApplicationOutcome outcome;
    if (doc.model1.positions.empty() || doc.MTList.empty() || !doc.hasSelectedMT() ||
        doc.MTList[static_cast<size_t>(doc.selectedMT)].indices.empty()) {
        // A rebuild asked for is owed to the next application that gets this far.
        if (options.rebuild)
            doc.rebuildApplied = true;
        return outcome;
    }

    const bool rebuilt = options.rebuild || doc.rebuildApplied || model2OutOfStep(doc);
    if (rebuilt) {
        resetModel2(doc);
        doc.rebuildApplied = false;
    }
    const auto selected = static_cast<size_t>(doc.selectedMT);
    doc.MTList[selected].weight = weight;
    followChangedFlags(doc);
    // Vertices an earlier application moved go back to model 1's positions first.
    const bool restored = !doc.applicationCache.changedVertices.empty();

    outcome.moves = moveVertices(doc, recordMoves(doc, selected));
    doc.mtApplied = true;
    outcome.evaluated = true;
    outcome.rebuilt = rebuilt;
    // Moving nothing is a failed application, but a model 2 that was rebuilt or restored must
    // not keep the normals and the picture of the previous result.
    outcome.changed = outcome.moves > 0 || rebuilt || restored;
    // The cache lists exactly the vertices whose flag is set (followChangedFlags made sure).
    if (outcome.moves > 0 || restored)
        refreshNormals(doc, options.clusters);
    if (outcome.changed)
        ++doc.applicationCache.steps;
    return outcome;
}

Model2Moves model2Moves(const MorphDocument& doc) {
    const ApplicationCache& cache = doc.applicationCache;
    Model2Moves moves{.generation = cache.generation, .steps = cache.steps};
    if (cacheMatches(cache, doc.model2) && cache.movedPart.fits(doc.model2) &&
        cache.verticesInPart == cache.changedVertices.size()) {
        moves.vertices = &cache.changedVertices;
        moves.part = &cache.movedPart;
    }
    return moves;
}

void refreshModel2Clusters(MorphDocument& doc) {
    const ApplicationCache& cache = doc.applicationCache;
    // Applications keep the moved part and the face normals current in every case.
    if (cacheMatches(cache, doc.model2) && cache.faceNormalsFresh &&
        cache.movedPart.fits(doc.model2)) {
        computeSmoothNormals(doc.model2, cache.movedPart.vertices());
        ++doc.applicationCache.steps;
    }
}

ApplicationOutcome applyEveryMorphTarget(MorphDocument& doc) {
    if (doc.MTList.empty())
        return {};
    doc.selectedOnly = false;
    doc.selectedMT = 0;
    return applyMorphTargets(doc, doc.MTList[0].weight, {.rebuild = true});
}

} // namespace kalvex
