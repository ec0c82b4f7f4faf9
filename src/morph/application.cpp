#include "morph/application.h"

#include "model/mesh_preparation.h"
#include "morph/position_map.h"

#include <algorithm>

namespace kalvex {
namespace {

void rebuildModel2(MorphDocument& doc) {
    doc.model2.assign(doc.model1);
    doc.model2.name = "MT_Applied";
    // A model 1 that was never prepared brings no links; application needs one per position.
    if (doc.model2.vertexLinks.size() != doc.model2.positions.size())
        buildVertexLinks(doc.model2);
    clearChangedFlags(doc.model2);
    for (MorphTarget& record : doc.MTList)
        record.positionMap.clear();
    doc.rebuildApplied = false;

    ApplicationCache& cache = doc.applicationCache;
    cache.invalidate();
    cache.valid = true;
    cache.model2Positions = doc.model2.positions.data();
    cache.positionCount = doc.model2.positions.size();
    cache.faceCount = doc.model2.faces.size();
}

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

// Restores every vertex that an application moved since the rebuild, mark included. False when
// the cache disagrees with the flags (someone else touched them); nothing is changed then.
bool undoFromCache(MorphDocument& doc) {
    const ApplicationCache& cache = doc.applicationCache;
    auto& links = doc.model2.vertexLinks;
    for (int32_t j : cache.changedVertices)
        if (!links[static_cast<size_t>(j)].changed)
            return false;
    for (int32_t j : cache.changedVertices)
        doc.model2.positions[static_cast<size_t>(j)] = doc.model1.positions[static_cast<size_t>(j)];
    return true;
}

void undoPreviousResult(MorphDocument& doc) {
    if (!cacheMatches(doc.applicationCache, doc.model2) || !undoFromCache(doc)) {
        rescanChangedFlags(doc);
        undoFromCache(doc);
    }
}

// position += weight * delta, formed in double and rounded to float once.
void addWeighted(Vector3& position, float weight, const Vector3& delta) {
    const double w = weight;
    position.x = static_cast<float>(w * delta.x + position.x);
    position.y = static_cast<float>(w * delta.y + position.y);
    position.z = static_cast<float>(w * delta.z + position.z);
}

void moveVertex(MorphDocument& doc, int32_t vertex, float weight, const Vector3& delta,
                bool selected) {
    const auto j = static_cast<size_t>(vertex);
    Vector3& position = doc.model2.positions[j];
    addWeighted(position, weight, delta);
    if (selected)
        position.mark = true;
    VertexLink& link = doc.model2.vertexLinks[j];
    if (!link.changed) {
        link.changed = true;
        doc.applicationCache.changedVertices.push_back(vertex);
    }
}

bool validVertex(const CModel& model, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < model.positions.size();
}

int64_t applyByPosition(MorphDocument& doc, size_t k, bool selected) {
    if (doc.MTList[k].positionMap.empty())
        buildPositionMap(doc, static_cast<int32_t>(k));
    const MorphTarget& record = doc.MTList[k];
    const size_t count = std::min(record.positionMap.size(), record.deltas.size());
    int64_t moved = 0;
    for (size_t m = 0; m < count; ++m) {
        int32_t target = record.positionMap[m];
        if (target < 0 || !validVertex(doc.model2, target))
            continue;
        moveVertex(doc, target, record.weight, record.deltas[m], selected);
        ++moved;
    }
    return moved;
}

int64_t applyByIndex(MorphDocument& doc, size_t k, bool selected) {
    const MorphTarget& record = doc.MTList[k];
    if (doc.model1.positions.size() != static_cast<size_t>(std::max(record.basept, 0)))
        return 0; // made on a mesh of another vertex count
    const size_t count = std::min(record.indices.size(), record.deltas.size());
    int64_t moved = 0;
    for (size_t m = 0; m < count; ++m) {
        int32_t target = record.indices[m];
        if (!validVertex(doc.model2, target))
            continue;
        moveVertex(doc, target, record.weight, record.deltas[m], selected);
        ++moved;
    }
    return moved;
}

// Lists the faces of the vertices that became changed since the last call.
void extendAffectedFaces(MorphDocument& doc) {
    ApplicationCache& cache = doc.applicationCache;
    const CModel& m2 = doc.model2;
    cache.faceListed.resize(m2.faces.size(), 0);
    for (; cache.verticesWithFaces < cache.changedVertices.size(); ++cache.verticesWithFaces) {
        const auto j = static_cast<size_t>(cache.changedVertices[cache.verticesWithFaces]);
        for (const CornerRef& corner : m2.vertexLinks[j].corners) {
            auto face = static_cast<size_t>(corner.faceIndex);
            if (face >= m2.faces.size() || cache.faceListed[face])
                continue;
            cache.faceListed[face] = 1;
            cache.affectedFaces.push_back(corner.faceIndex);
        }
    }
}

// Every face normal as a full recomputation would give it: the faces that use no changed vertex
// have model 1's positions, so their normals stand; after a rebuild all are computed once.
void refreshFaceNormals(MorphDocument& doc) {
    ApplicationCache& cache = doc.applicationCache;
    CModel& m2 = doc.model2;
    extendAffectedFaces(doc);
    if (cache.faceNormalsFresh && m2.faceNormals.size() == m2.faces.size()) {
        computeFaceNormals(m2, cache.affectedFaces);
    } else {
        computeFaceNormals(m2);
        cache.faceNormalsFresh = true;
    }
}

} // namespace

bool applyMorphTargets(MorphDocument& doc, ViewRefresh& view, float weight) {
    if (doc.model1.positions.empty() || doc.MTList.empty() || !doc.hasSelectedMT() ||
        doc.MTList[static_cast<size_t>(doc.selectedMT)].indices.empty())
        return false;

    const bool rebuilt = doc.rebuildApplied || model2OutOfStep(doc);
    if (rebuilt)
        rebuildModel2(doc);
    const auto selected = static_cast<size_t>(doc.selectedMT);
    doc.MTList[selected].weight = weight;
    undoPreviousResult(doc);
    // Vertices an earlier application moved are back at model 1's positions now.
    const bool restored = !doc.applicationCache.changedVertices.empty();

    int64_t moved = 0;
    for (size_t k = 0; k < doc.MTList.size(); ++k) {
        if (doc.selectedOnly && k != selected)
            continue;
        if (doc.MTList[k].byPosition)
            moved += applyByPosition(doc, k, k == selected);
        else
            moved += applyByIndex(doc, k, k == selected);
    }
    doc.mtApplied = true;
    view.followModelCentre();
    // Moving nothing is a failed application, but a model 2 that was rebuilt or restored must
    // not keep the normals and the picture of the previous result.
    if (moved == 0 && !rebuilt && !restored)
        return false;

    if (moved > 0 || restored) {
        refreshFaceNormals(doc);
        if (doc.shadingMode == 1)
            computeSmoothNormals(doc.model2, true);
    }
    view.deleteDisplayLists();
    view.redraw();
    return moved > 0;
}

bool applyEveryMorphTarget(MorphDocument& doc, ViewRefresh& view) {
    if (doc.MTList.empty())
        return false;
    doc.selectedOnly = false;
    doc.rebuildApplied = true;
    doc.selectedMT = 0;
    return applyMorphTargets(doc, view, doc.MTList[0].weight);
}

} // namespace kalvex
