#pragma once
// The vertex arrays that the display lists are compiled from, gathered on the CPU in the order
// the faces are drawn (group by group, corners in order). Faces and corners whose indices fall
// outside their tables are left out here, so GL never sees a bad index.

#include "model/polygon_triangulation.h"
#include "morph/morph_target.h"
#include "view/viewer.h"

#include <cstdint>
#include <vector>

namespace kalvex {

// Consecutive faces with one material share a run of triangle indices.
struct MaterialRun {
    int32_t material = 0;
    size_t firstIndex = 0;
    size_t indexCount = 0;
};

// Lit faces: one vertex per drawn corner, each polygon of the drawn corners cut as
// PolygonTriangulator cuts it (the fan from corner 0 when convex, as GL decomposes a polygon).
struct FaceArrays {
    std::vector<float> positions; // 3 per vertex
    std::vector<float> normals;   // 3 per vertex
    std::vector<uint32_t> triangles;
    std::vector<MaterialRun> runs;
};

// Elements into the model's own positions table.
struct ElementArrays {
    std::vector<uint32_t> indices;
    std::vector<float> colours; // 3 per position, points only
};

// Free-standing coloured segments (normals, morph-target displacements).
struct SegmentArrays {
    std::vector<float> vertices; // 3 per end
    std::vector<float> colours;  // 3 per end
};

// The triangles that fill one face over its corners that exist, as the face arrays cut it: what
// the pick and the highlight draw for a face. Holds its scratch tables between faces.
struct FaceFill {
    std::vector<Vector3> triangles; // three corners per triangle

    void build(const CModel& model, const Face& face);

private:
    PolygonTriangulator triangulator_;
    std::vector<Vector3> corners_;
    std::vector<int32_t> slots_;
};

// Where each face's part of the face arrays lies, in drawing order, for rewriting it alone: entry
// k is a face that has a material (its vertices start at firstVertex, its triangle indices at
// firstIndex), and the last entry, faceIndex -1, closes the last face's ranges. A face drawn from
// several groups has several entries.
struct FaceSpan {
    int32_t faceIndex = -1;
    uint32_t firstVertex = 0;
    size_t firstIndex = 0;
};

FaceArrays buildFaceArrays(const CModel& model, ShadingMode shadingMode,
                           std::vector<FaceSpan>* spans = nullptr);

// One face's part of the face arrays, as buildFaceArrays lays it (positions and normals appended,
// triangle indices counted from `firstVertex`). Returns the vertices appended.
uint32_t appendFaceCorners(const CModel& model, int32_t faceIndex, ShadingMode shadingMode,
                           uint32_t firstVertex, FaceArrays& out, PolygonTriangulator& triangulator,
                           std::vector<Vector3>& drawnPositions, std::vector<int32_t>& slots);

// The points' colours of positions [begin, end), appended as three floats each.
void appendPointColours(const CModel& model, size_t begin, size_t end, std::vector<float>& out);
// Each polygon's outline as segment pairs; shared edges appear once per face.
ElementArrays buildLineArrays(const CModel& model);
// One element per corner use, coloured by the position's mark.
ElementArrays buildPointArrays(const CModel& model);
SegmentArrays buildNormalArrays(const CModel& model, ShadingMode shadingMode);
// The displacement lines of the selected morph target, empty when there is none.
SegmentArrays buildMorphTargetArrays(const CViewer& viewer);

// The normal of one corner as the normals display shows it (recomputed unless shading mode 2 has
// the file's normals); false when that normal's index is outside its table.
bool displayNormal(const CModel& model, int32_t faceIndex, int32_t corner, ShadingMode shadingMode,
                   Vector3& normal);

} // namespace kalvex
