#pragma once
// Tables derived from a loaded model: face normals, vertex links and smoothing clusters, and the
// bounds. All arithmetic is single precision, in the order the view and the tests rely on.

#include "model/model.h"

namespace kalvex {

// In place; a vector shorter than 1e-10 is not scaled, and components below 1e-10 become 0.
void normalize(Vector3& v);

// Axis-aligned box of the positions; leaves min and max untouched when there are none.
void getBounds(const CModel& model, Vector3& min, Vector3& max);
// (min + max) * 0.5 of getBounds, the origin for a model without positions.
Vector3 boundsCentre(const CModel& model);

// One running-normalised-sum normal per face; faceNormalIndex = own index. Degenerate faces get 0.
void computeFaceNormals(CModel& model);
// Recomputes only the normals of `faceIndices` (entries must be valid face indices); faceNormals
// must already have one entry per face.
void computeFaceNormals(CModel& model, const std::vector<int32_t>& faceIndices);
// One link per position, holding every corner that uses it, by face then corner order.
void buildVertexLinks(CModel& model);
// Reclusters every vertex, or only those whose link is `changed`.
void computeSmoothNormals(CModel& model, bool changedOnly);
// Reclusters only the listed vertices (distinct, valid position indices), without reading the
// other links: a step that moved a few vertices of a large mesh touches only theirs.
void computeSmoothNormals(CModel& model, const std::vector<int32_t>& vertices);
void clearChangedFlags(CModel& model);
// Smooth normal of one face corner; the zero vector when the face, corner, reference or cluster
// does not exist.
Vector3 cornerNormal(const CModel& model, int32_t faceIndex, int32_t corner);

} // namespace kalvex
