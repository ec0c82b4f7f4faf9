/*
 * Turns a model into flat arrays of vertices, normals, colours and indices for drawing. Filled
 * faces get a vertex of their own per corner, because a normal belongs to a corner, while lines
 * and points index the model's shared positions. References to missing table entries are skipped
 * instead of read, so a face may be drawn with fewer corners than it lists. One function gathers a
 * face both for the full build and for later partial rewrites, so the two agree; the recorded
 * spans tell where its data lies. Normals and morph deltas become line segments of two coloured
 * vertices.
 */
#include "view/scene_geometry.h"

#include "model/mesh_preparation.h"
#include "view/model_access.h"

#include <algorithm>
#include <cmath>

namespace kalvex {

namespace {

// Negative indices fail as well as those past the end: a table of 3 accepts 0 to 2, an empty one
// nothing.
bool tableHas(size_t size, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

void push3(std::vector<float>& out, float a, float b, float c) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Brighter where the selected morph target moved the position.
float markShade(const CModel& model, int32_t v) {
    // A vertex without an entry in vertexLinks counts as unmarked.
    const bool marked = tableHas(model.vertexLinks.size(), v) && model.vertexLinks[v].marked;
    return marked ? 0.9f : 0.6f;
}

// The file's normal of one corner; false when the corner or its normal index does not exist.
bool fileNormal(const CModel& model, const Face& face, int32_t corner, Vector3& normal) {
    // A face may list fewer normals than corners.
    if (static_cast<size_t>(corner) >= face.normalIndices.size())
        return false;
    const int32_t index = face.normalIndices[corner];
    if (!tableHas(model.normals.size(), index))
        return false;
    normal = model.normals[index];
    return true;
}

// The lighting normal of one corner; false leaves the corner out.
bool faceCornerNormal(const CModel& model, const Face& face, int32_t faceIndex, int32_t corner,
                      ShadingMode shadingMode, Vector3& normal) {
    if (shadingMode == ShadingMode::SmoothRecomputed) {
        normal = cornerNormal(model, faceIndex, corner);
        return true;
    }
    // Without normals in the file or on this face, the mode falls back to the face normal below.
    // If the face does list normals, one bad index drops that corner rather than mixing in a face
    // normal.
    if (shadingMode == ShadingMode::SmoothFromFile && !model.normals.empty() &&
        !face.normalIndices.empty())
        return fileNormal(model, face, corner, normal);
    if (!tableHas(model.faceNormals.size(), face.faceNormalIndex))
        return false;
    normal = model.faceNormals[face.faceNormalIndex];
    return true;
}

// Upper bounds of the corners and fan triangles the faces can draw, so that a large model's
// arrays are allocated once.
struct DrawnSizes {
    size_t corners = 0;
    size_t triangles = 0;
};

// Counts corners as if all existed: a quad adds 4 corners and 2 triangles. Below 3 corners the
// subtraction would wrap, so such a face adds no triangles.
DrawnSizes drawnSizeBound(const CModel& model) {
    DrawnSizes sizes;
    forEachDrawnFace(model, [&sizes](const Face& face, int32_t, size_t, size_t) {
        const auto corners = static_cast<size_t>(cornersOf(face));
        sizes.corners += corners;
        sizes.triangles += corners >= 3 ? corners - 2 : 0;
    });
    return sizes;
}

} // namespace

void FaceFill::build(const CModel& model, const Face& face) {
    triangles.clear();
    corners_.clear();
    // Missing corners are closed up, so a slot numbers the corners kept, not the face's: if corner
    // 1 of 4 is missing, slot 1 means face corner 2.
    for (int32_t j = 0; j < cornersOf(face); ++j)
        if (const Vector3* p = cornerPosition(model, face, j))
            corners_.push_back(*p);
    slots_.clear();
    triangulator_.triangulate(corners_.data(), corners_.size(), slots_);
    // Positions are written out per triangle corner, three to a triangle, without an index list.
    for (const int32_t slot : slots_)
        triangles.push_back(corners_[static_cast<size_t>(slot)]);
}

// `firstVertex` is the number the face's first drawn corner has in the final buffer. It may differ
// from the place in `out`, as when a partial update gathers faces into small arrays. Returns the
// number of corners appended, which can be 1 or 2 with no triangle added.
uint32_t appendFaceCorners(const CModel& model, int32_t faceIndex, ShadingMode shadingMode,
                           uint32_t firstVertex, FaceArrays& out, PolygonTriangulator& triangulator,
                           std::vector<Vector3>& drawnPositions, std::vector<int32_t>& slots) {
    const Face& face = model.faces[static_cast<size_t>(faceIndex)];
    const int32_t corners = cornersOf(face);
    uint32_t drawn = 0;
    drawnPositions.clear();
    for (int32_t j = 0; j < corners; ++j) {
        const Vector3* p = cornerPosition(model, face, j);
        Vector3 n;
        // Position and normal are added together or not at all, which keeps the two arrays
        // parallel.
        if (p == nullptr || !faceCornerNormal(model, face, faceIndex, j, shadingMode, n))
            continue;
        push3(out.positions, p->x, p->y, p->z);
        push3(out.normals, n.x, n.y, n.z);
        drawnPositions.push_back(*p);
        ++drawn;
    }
    if (drawn < 3)
        return drawn; // no polygon; the vertices stay unused
    slots.clear();
    triangulator.triangulate(drawnPositions.data(), drawn, slots);
    // Slots count this face's drawn corners from 0: with firstVertex 100, slots 0, 2, 3 become
    // 100, 102, 103.
    for (const int32_t slot : slots)
        out.triangles.push_back(firstVertex + static_cast<uint32_t>(slot));
    return drawn;
}

FaceArrays buildFaceArrays(const CModel& model, ShadingMode shadingMode,
                           std::vector<FaceSpan>* spans) {
    FaceArrays arrays;
    const DrawnSizes bound = drawnSizeBound(model);
    // Three floats per corner here, and three indices per triangle below.
    arrays.positions.reserve(3 * bound.corners);
    arrays.normals.reserve(3 * bound.corners);
    arrays.triangles.reserve(3 * bound.triangles);
    if (spans != nullptr)
        spans->clear();
    PolygonTriangulator triangulator;
    std::vector<int32_t> slots;
    std::vector<Vector3> drawnPositions;
    forEachDrawnFace(model, [&](const Face& face, int32_t faceIndex, size_t, size_t) {
        // No span is recorded for such a face, so later updates treat it as not drawn.
        if (!tableHas(model.materials.size(), face.materialIndex))
            return;
        const auto first = static_cast<uint32_t>(arrays.positions.size() / 3);
        const size_t firstIndex = arrays.triangles.size();
        // Recorded before the corners are added, and even if no triangle follows, because one or
        // two unused vertices still take up room in the buffer.
        if (spans != nullptr)
            spans->push_back({faceIndex, first, firstIndex});
        appendFaceCorners(model, faceIndex, shadingMode, first, arrays, triangulator,
                          drawnPositions, slots);
        // Leaves before the run is touched, so a face without triangles opens no empty run.
        if (arrays.triangles.size() == firstIndex)
            return;
        // Neighbouring faces of one material share a run. Three triangles with materials 0, 0, 1
        // give the runs (0, from 0, 6 indices) and (1, from 6, 3 indices).
        if (arrays.runs.empty() || arrays.runs.back().material != face.materialIndex)
            arrays.runs.push_back({face.materialIndex, firstIndex, 0});
        arrays.runs.back().indexCount = arrays.triangles.size() - arrays.runs.back().firstIndex;
    });
    // The end mark: a span's size is the next span's start minus its own, and this gives the last
    // face a next one.
    if (spans != nullptr)
        spans->push_back(
            {-1, static_cast<uint32_t>(arrays.positions.size() / 3), arrays.triangles.size()});
    return arrays;
}

// Works on any stretch of vertices, so a full build and a partial update share it. Marked vertices
// get (0.9, 0.4, 0.9), the others (0.6, 0.4, 0.6).
void appendPointColours(const CModel& model, size_t begin, size_t end, std::vector<float>& out) {
    for (size_t v = begin; v < end; ++v) {
        const float c = markShade(model, static_cast<int32_t>(v));
        push3(out, c, 0.4f, c);
    }
}

namespace {

// The position indices of a face's corners that exist.
void validCorners(const CModel& model, const Face& face, std::vector<uint32_t>& out) {
    out.clear();
    const int32_t corners = cornersOf(face);
    for (int32_t j = 0; j < corners; ++j)
        if (cornerPosition(model, face, j) != nullptr)
            out.push_back(static_cast<uint32_t>(face.positionIndices[j]));
}

} // namespace

// Builds closed outlines as index pairs; an edge shared by two faces is listed for both.
ElementArrays buildLineArrays(const CModel& model) {
    ElementArrays arrays;
    arrays.indices.reserve(2 * drawnSizeBound(model).corners);
    std::vector<uint32_t> corners;
    forEachDrawnFace(model, [&](const Face& face, int32_t, size_t, size_t) {
        validCorners(model, face, corners);
        if (corners.size() < 3)
            return;
        for (size_t k = 0; k < corners.size(); ++k) {
            arrays.indices.push_back(corners[k]);
            // The remainder leads the last corner back to the first: 5, 7, 9 gives 5-7, 7-9, 9-5.
            arrays.indices.push_back(corners[(k + 1) % corners.size()]);
        }
    });
    return arrays;
}

ElementArrays buildPointArrays(const CModel& model) {
    ElementArrays arrays;
    if (model.positions.empty())
        return arrays;
    arrays.indices.reserve(drawnSizeBound(model).corners);
    std::vector<uint32_t> corners;
    forEachDrawnFace(model, [&](const Face& face, int32_t, size_t, size_t) {
        validCorners(model, face, corners);
        if (corners.size() < 3)
            return;
        // A position used by several faces is listed once for each of them.
        arrays.indices.insert(arrays.indices.end(), corners.begin(), corners.end());
    });
    // Colours cover the whole position table, used or not, since the point indices pick position
    // and colour by the same number.
    arrays.colours.reserve(model.positions.size() * 3);
    appendPointColours(model, 0, model.positions.size(), arrays.colours);
    return arrays;
}

// Unlike the lighting normal, this has no flat case: with flat shading, too, the corner's computed
// normal is shown. `faceIndex` must be valid, as it is not checked.
bool displayNormal(const CModel& model, int32_t faceIndex, int32_t corner, ShadingMode shadingMode,
                   Vector3& normal) {
    const Face& face = model.faces[faceIndex];
    if (shadingMode == ShadingMode::SmoothFromFile && !model.normals.empty() &&
        !face.normalIndices.empty())
        return fileNormal(model, face, corner, normal);
    normal = cornerNormal(model, faceIndex, corner);
    return true;
}

SegmentArrays buildNormalArrays(const CModel& model, ShadingMode shadingMode) {
    SegmentArrays arrays;
    if (model.positions.empty())
        return arrays;
    Vector3 min;
    Vector3 max;
    getBounds(model, min, max);
    const float extent = (std::fabs(min.x) + std::fabs(max.x)) +
                         (std::fabs(min.y) + std::fabs(max.y)) +
                         (std::fabs(min.z) + std::fabs(max.z));
    float length = extent / 300.0f;
    // Bounds of zero would give lines without length.
    if (length == 0.0f)
        length = 1.0f;
    forEachDrawnFace(model, [&](const Face& face, int32_t faceIndex, size_t, size_t) {
        const int32_t corners = cornersOf(face);
        for (int32_t j = 0; j < corners; ++j) {
            const Vector3* p = cornerPosition(model, face, j);
            Vector3 n;
            if (p == nullptr || !displayNormal(model, faceIndex, j, shadingMode, n))
                continue;
            const float c = markShade(model, face.positionIndices[j]);
            push3(arrays.vertices, p->x, p->y, p->z);
            push3(arrays.vertices, p->x + length * n.x, p->y + length * n.y, p->z + length * n.z);
            push3(arrays.colours, c, 0.4f, 0.4f);
            push3(arrays.colours, c, 0.4f, 0.4f);
        }
    });
    return arrays;
}

SegmentArrays buildMorphTargetArrays(const CViewer& viewer) {
    SegmentArrays arrays;
    if (!viewer.doc.hasSelectedMT())
        return arrays;
    const MorphTarget& target = viewer.doc.MTList[viewer.doc.selectedMT];
    // Stops at the shorter table, so a vertex without a delta is left out.
    const size_t count = std::min(target.vertices.size(), target.deltas.size());
    const float* low = viewer.deltaColourMin;
    const float* high = viewer.deltaColourMax;
    for (size_t k = 0; k < count; ++k) {
        const Vector3& v = target.vertices[k];
        const Vector3& d = target.deltas[k];
        // The delta's share of the largest one picks the colour between low and high; the test
        // avoids dividing by zero. At a share of 0.25, low (0, 0, 1) and high (1, 0, 0) mix to
        // (0.25, 0, 0.75).
        const float l = target.maxDelta != 0.0f
                            ? std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / target.maxDelta
                            : 0.0f;
        push3(arrays.vertices, v.x, v.y, v.z);
        push3(arrays.vertices, v.x + d.x, v.y + d.y, v.z + d.z);
        // Once per end, as colours run parallel to vertices; the whole segment has one colour.
        for (int end = 0; end < 2; ++end)
            push3(arrays.colours, (1.0f - l) * low[0] + l * high[0],
                  (1.0f - l) * low[1] + l * high[1], (1.0f - l) * low[2] + l * high[2]);
    }
    return arrays;
}

} // namespace kalvex
