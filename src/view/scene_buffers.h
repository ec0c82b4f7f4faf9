#pragma once
// Model 2 drawn from buffer objects: the face arrays (positions and normals per drawn corner, the
// triangles) and the model's own positions with the points' colours and the line and point
// elements, all laid out as the display lists' arrays are. After an application step only the
// ranges it moved are written again (glBufferSubData); the picture is the lists' picture.

#include "morph/application.h"
#include "view/scene_geometry.h"
#include "view/viewer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kalvex {

struct ModelBuffers {
    enum Name {
        cornerPositions,
        cornerNormals,
        triangles,
        positions,
        colours,
        lines,
        points,
        count
    };
    std::array<uint32_t, count> names{};

    std::vector<MaterialRun> runs;
    size_t lineCount = 0;
    size_t pointCount = 0;
    bool hasFaces = false;
    bool hasPositions = false;

    // What the buffers show: the application count they were last brought to and the drawing.
    uint64_t generation = 0;
    uint64_t steps = 0;
    ShadingMode shadingMode = ShadingMode::Flat;
    size_t positionCount = 0;
    size_t faceCount = 0;

    std::vector<FaceSpan> spans;         // the face arrays' layout
    std::vector<int32_t> spanOfFace;     // face index -> its span, -1: not drawn
    bool incremental = true;             // no face drawn twice: a face's data lies in one span
    uint64_t updates = 0;                // steps followed by rewriting only what moved
    std::vector<uint8_t> dirtyPositions; // scratch of the steps, all zero between them
    std::vector<uint8_t> dirtySpans;
};

// [GL] Brings model 2's buffers to what `model` shows now: made afresh when there are none or
// they show another generation, shading or table size, else only what applications moved since
// written again. False when they cannot be made (the context is out of memory): the view then
// keeps to the display lists.
bool refreshModelBuffers(CViewer& viewer, const CModel& model);

// Hands the buffers' names to retiredBuffers and drops them; safe without a current context.
void retireModelBuffers(CViewer& viewer);
// [GL] Deletes the retired names.
void deleteRetiredBuffers(CViewer& viewer);

} // namespace kalvex
