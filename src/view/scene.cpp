/*
 * Paints the current model and manages the GL objects that hold its drawings. paintView first
 * frees retired objects, then draws the axes and, through drawSceneRender, the shown rows of
 * kRenderOrder: from model 2's buffers where these are in use, otherwise from one display list per
 * kind and slot, compiled at the first paint that needs it. Highlights are drawn directly after
 * their kind, so a new selection invalidates no list. Changes to the model or shading merely queue
 * old list names and zero the stored ids; the next paint deletes the former and rebuilds.
 */
#include "view/scene.h"

#include "morph/application.h"
#include "view/camera.h"
#include "view/gl_buffers.h"
#include "view/model_access.h"
#include "view/scene_buffers.h"
#include "view/scene_geometry.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace kalvex {

static_assert(sizeof(Vector3) == 3 * sizeof(float) && offsetof(Vector3, x) == 0,
              "positions are handed to GL as a strided vertex array");

namespace {

// GL counts elements in GLsizei; very large arrays go in whole-primitive pieces. `indices` is
// client memory, or null for the bound element buffer.
constexpr size_t kMaxDrawCount = size_t{1} << 24;

void drawElements(GLenum mode, const uint32_t* indices, size_t first, size_t count, size_t unit) {
    // Rounded down to whole primitives so that none is split between two calls: for triangles,
    // 16777216 / 3 * 3 = 16777215.
    const size_t piece = kMaxDrawCount / unit * unit;
    // Integer arithmetic serves both meanings of `indices`. With a null base, first = 6 gives 24,
    // the byte offset GL expects for a bound element buffer.
    const auto base = reinterpret_cast<uintptr_t>(indices);
    for (size_t done = 0; done < count; done += piece) {
        const size_t n = std::min(piece, count - done);
        glDrawElements(mode, static_cast<GLsizei>(n), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(base + (first + done) * sizeof(uint32_t)));
    }
}

void drawArrays(GLenum mode, size_t count, size_t unit) {
    const size_t piece = kMaxDrawCount / unit * unit;
    for (size_t done = 0; done < count; done += piece)
        glDrawArrays(mode, static_cast<GLint>(done),
                     static_cast<GLsizei>(std::min(piece, count - done)));
}

// The state and the draws of each kind, the same whether a list records them or the buffers feed
// them: the callers set the array pointers in between.
void beginFaces() {
    // The callers turn lighting off again after the faces, even when there are none, because the
    // kinds that follow take their colour from glColor or a colour array. GL_NORMALIZE keeps
    // lighting right when the modelview matrix scales.
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Draws one piece of the index array per run, after setting its material. A null `triangles` means
// that the run offsets refer to the bound element buffer. run.material is used unchecked, so the
// runs must belong to this model.
void drawMaterialRuns(const CModel& model, const std::vector<MaterialRun>& runs,
                      const uint32_t* triangles) {
    for (const MaterialRun& run : runs) {
        const Material& m = model.materials[run.material];
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);
        drawElements(GL_TRIANGLES, triangles, run.firstIndex, run.indexCount, 3);
    }
}

void beginLines(const CViewer& viewer) {
    glLineWidth(viewer.lineWidth);
    glColor3f(0.5f, 0.5f, 0.4f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
}

// Runs between glNewList and glEndList. GL reads client arrays while the list is compiled, so the
// local arrays may go when this returns; the client-state and pointer calls take effect at once
// and are not recorded.
void compileFaces(const CViewer& viewer) {
    const CModel& model = viewer.currentModel();
    beginFaces();
    if (!model.faces.empty()) {
        // The shading mode is baked into the recorded normals, which is why setShadingMode has to
        // drop the lists.
        const FaceArrays arrays = buildFaceArrays(model, viewer.shadingMode);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
        glNormalPointer(GL_FLOAT, 0, arrays.normals.data());
        drawMaterialRuns(model, arrays.runs, arrays.triangles.data());
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glDisable(GL_LIGHTING);
}

void compileLines(const CViewer& viewer) {
    const CModel& model = viewer.currentModel();
    // Recorded even when no line follows. The width is fixed in the list at its value now, whereas
    // the buffered path reads it at each paint.
    beginLines(viewer);
    if (model.faces.empty())
        return;
    const ElementArrays arrays = buildLineArrays(model);
    // This return also keeps positions[0] below from being formed when there is nothing to draw.
    if (arrays.indices.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vector3), &model.positions[0].x);
    drawElements(GL_LINES, arrays.indices.data(), 0, arrays.indices.size(), 2);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void compilePoints(const CViewer& viewer) {
    const CModel& model = viewer.currentModel();
    glPointSize(viewer.pointSize);
    if (model.positions.empty())
        return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    const ElementArrays arrays = buildPointArrays(model);
    if (arrays.indices.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vector3), &model.positions[0].x);
    // Colours are fetched with the same index as positions, so the array needs an entry for each
    // position that the indices name. Drawing with a colour array leaves GL's current colour
    // undefined, so later drawing must set its own.
    glColorPointer(3, GL_FLOAT, 0, arrays.colours.data());
    drawElements(GL_POINTS, arrays.indices.data(), 0, arrays.indices.size(), 1);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The same three kinds from model 2's buffers.
void bindArray(const CViewer& viewer, uint32_t name) {
    viewer.bufferFunctions->bindBuffer(GL_ARRAY_BUFFER, name);
}

void bindElements(const CViewer& viewer, uint32_t name) {
    viewer.bufferFunctions->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

// While an array buffer stays bound, GL takes pointer arguments as offsets into it. The kinds
// still drawn from client memory would then read from the wrong place, so each buffered draw ends
// here.
void unbindBuffers(const CViewer& viewer) {
    bindArray(viewer, 0);
    bindElements(viewer, 0);
}

// Must set the same state and draw the same runs as compileFaces, since which of the two is used
// depends on the slot and on the buffers.
void drawBufferedFaces(const CViewer& viewer, const ModelBuffers& b) {
    beginFaces();
    if (b.hasFaces) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        bindArray(viewer, b.names[ModelBuffers::cornerPositions]);
        // Null means offset 0 in the buffer just bound. GL remembers that buffer with the pointer,
        // so binding the normals next does not disturb the positions.
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        bindArray(viewer, b.names[ModelBuffers::cornerNormals]);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        bindElements(viewer, b.names[ModelBuffers::triangles]);
        drawMaterialRuns(viewer.currentModel(), b.runs, nullptr);
        unbindBuffers(viewer);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glDisable(GL_LIGHTING);
}

void drawBufferedLines(const CViewer& viewer, const ModelBuffers& b) {
    beginLines(viewer);
    // Leaves after beginLines, as compileLines does, so both paths leave the same line state when
    // there is nothing to draw.
    if (!b.hasFaces || b.lineCount == 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    bindArray(viewer, b.names[ModelBuffers::positions]);
    glVertexPointer(3, GL_FLOAT, sizeof(Vector3), nullptr);
    bindElements(viewer, b.names[ModelBuffers::lines]);
    drawElements(GL_LINES, nullptr, 0, b.lineCount, 2);
    unbindBuffers(viewer);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void drawBufferedPoints(const CViewer& viewer, const ModelBuffers& b) {
    glPointSize(viewer.pointSize);
    if (!b.hasPositions)
        return;
    // Set before the count is checked, in the same order as compilePoints, so both paths leave the
    // same state behind.
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    if (b.pointCount == 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    bindArray(viewer, b.names[ModelBuffers::positions]);
    glVertexPointer(3, GL_FLOAT, sizeof(Vector3), nullptr);
    bindArray(viewer, b.names[ModelBuffers::colours]);
    glColorPointer(3, GL_FLOAT, 0, nullptr);
    bindElements(viewer, b.names[ModelBuffers::points]);
    drawElements(GL_POINTS, nullptr, 0, b.pointCount, 1);
    unbindBuffers(viewer);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Both arrays are flat floats, three per vertex: 12 floats are 4 vertices and so 2 segments. The
// unit of 2 keeps the segments whole when a long array is split.
void drawSegments(const SegmentArrays& arrays) {
    if (arrays.vertices.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.vertices.data());
    glColorPointer(3, GL_FLOAT, 0, arrays.colours.data());
    drawArrays(GL_LINES, arrays.vertices.size() / 3, 2);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void compileMorphTarget(const CViewer& viewer) {
    glLineWidth(1.0f);
    drawSegments(buildMorphTargetArrays(viewer));
}

void compileNormals(const CViewer& viewer) {
    glLineWidth(1.0f);
    drawSegments(buildNormalArrays(viewer.currentModel(), viewer.shadingMode));
}

void vertex(const Vector3& p) {
    glVertex3f(p.x, p.y, p.z);
}

// Runs at each paint outside any list. A selection that no longer names a face of the model draws
// nothing.
void highlightFace(const CViewer& viewer) {
    const CModel& model = viewer.currentModel();
    const Face* face = selectedFace(model, currentSelection(viewer));
    if (face == nullptr)
        return;
    glPushAttrib(GL_CURRENT_BIT);
    glColor3f(1.0f, 1.0f, 0.0f);
    FaceFill fill;
    fill.build(model, *face);
    glBegin(GL_TRIANGLES);
    for (const Vector3& p : fill.triangles)
        vertex(p);
    glEnd();
    glPopAttrib();
}

void highlightEdge(const CViewer& viewer) {
    const CModel& model = viewer.currentModel();
    const SelectionRecord& record = currentSelection(viewer);
    const Face* face = selectedFace(model, record);
    // Besides dropping stale corner numbers, this keeps the modulo below from dividing by zero.
    if (face == nullptr || cornersOf(*face) == 0 || record.names[4] >= uint32_t(cornersOf(*face)))
        return;
    const int32_t j = static_cast<int32_t>(record.names[4]);
    const Vector3* a = cornerPosition(model, *face, j);
    // The edge runs to the next corner and wraps at the end, as in the selection pass, so the
    // highlight lies on the edge that was picked.
    const Vector3* b = cornerPosition(model, *face, (j + 1) % cornersOf(*face));
    if (a == nullptr || b == nullptr)
        return;
    glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT);
    glLineWidth(5.0f);
    glColor3f(0.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    vertex(*a);
    vertex(*b);
    glEnd();
    glPopAttrib();
}

void highlightPoint(const CViewer& viewer) {
    const CModel& model = viewer.currentModel();
    const SelectionRecord& record = currentSelection(viewer);
    const Face* face = selectedFace(model, record);
    if (face == nullptr || record.names[4] >= uint32_t(cornersOf(*face)))
        return;
    const Vector3* p = cornerPosition(model, *face, static_cast<int32_t>(record.names[4]));
    if (p == nullptr)
        return;
    // Size and colour are restored, so the highlight does not affect the kinds drawn after it.
    glPushAttrib(GL_POINT_BIT | GL_CURRENT_BIT);
    glPointSize(10.0f);
    glColor3f(1.0f, 0.0f, 1.0f);
    glBegin(GL_POINTS);
    vertex(*p);
    glEnd();
    glPopAttrib();
}

// One row per kind of drawing; drawSceneRender works from these rows alone. A new kind needs a
// display list slot, a flag in CViewer and a compile function.
struct KindDrawing {
    DisplayListKind kind;
    bool CViewer::*shown;
    void (*compile)(const CViewer&);
    // Null for the kinds that stay in lists while model 2 is drawn from buffers.
    void (*drawBuffered)(const CViewer&, const ModelBuffers&);
    PickKind highlightKind;
    // May be null just in rows without drawBuffered: the buffered branch calls it unchecked once
    // the kinds match. In the list branch, a selection of kind None does match the rows marked
    // None, so the null test there is needed.
    void (*highlight)(const CViewer&);
};

// The render order of the scene.
constexpr KindDrawing kRenderOrder[] = {
    {kListFaces, &CViewer::drawFaces, compileFaces, drawBufferedFaces, PickKind::Face,
     highlightFace},
    {kListLines, &CViewer::drawLines, compileLines, drawBufferedLines, PickKind::Line,
     highlightEdge},
    {kListPoints, &CViewer::drawPoints, compilePoints, drawBufferedPoints, PickKind::Point,
     highlightPoint},
    {kListMT, &CViewer::drawMT, compileMorphTarget, nullptr, PickKind::None, nullptr},
    {kListNormals, &CViewer::drawNormals, compileNormals, nullptr, PickKind::None, nullptr},
};

bool drawsModel2FromBuffers(const CViewer& viewer) {
    return viewer.model2FromBuffers && viewer.bufferFunctions != nullptr;
}

// Model 2's buffers brought up to date, when the current slot is drawn from them.
const ModelBuffers* currentBuffers(CViewer& viewer) {
    // Slot 1 holds model 2. Refreshing is skipped when none of the three buffered kinds is shown,
    // as the other kinds come from lists anyway.
    if (slotIndex(viewer) != 1 || !drawsModel2FromBuffers(viewer) ||
        !(viewer.drawFaces || viewer.drawLines || viewer.drawPoints))
        return nullptr;
    // A failed refresh returns null, and drawSceneRender then falls back to display lists for this
    // paint. The buffers stay owned by the viewer.
    return refreshModelBuffers(viewer, viewer.currentModel()) ? viewer.model2Buffers.get()
                                                              : nullptr;
}

void drawSceneRender(CViewer& viewer) {
    const size_t slot = slotIndex(viewer);
    const ModelBuffers* buffers = currentBuffers(viewer);
    // The kinds change lighting, polygon mode, widths and materials without restoring them; this
    // pair confines all of that to the scene.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (const KindDrawing& drawing : kRenderOrder) {
        if (!(viewer.*drawing.shown))
            continue;
        if (buffers != nullptr && drawing.drawBuffered != nullptr) {
            drawing.drawBuffered(viewer, *buffers);
            if (currentSelection(viewer).kind() == drawing.highlightKind)
                drawing.highlight(viewer);
            // A kind drawn from buffers neither builds nor calls a list.
            continue;
        }
        // A reference into the viewer's table, so storing the new name below keeps the list for
        // later paints. Zero means not compiled yet or dropped since.
        uint32_t& id = viewer.displayLists[drawing.kind][slot];
        if (id == 0) {
            // Without an id (out of list names) the kind is left out this time, not its highlight.
            const GLuint fresh = glGenLists(1);
            if (fresh != 0) {
                // GL_COMPILE records without drawing, so the call below is needed on the first
                // paint too.
                glNewList(fresh, GL_COMPILE);
                drawing.compile(viewer);
                glEndList();
                id = fresh;
            }
        }
        if (id != 0)
            glCallList(id);
        if (drawing.highlight != nullptr &&
            currentSelection(viewer).kind() == drawing.highlightKind)
            drawing.highlight(viewer);
    }
    glPopAttrib();
}

// Draws x in red, y in green and z in blue, 10 units each from the origin. The attribute push and
// pop are recorded with the rest, so calling the list leaves colour and line width as they were.
void drawAxes() {
    glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    glColor3ub(255, 0, 0);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(10.0f, 0.0f, 0.0f);
    glColor3ub(0, 255, 0);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 10.0f, 0.0f);
    glColor3ub(0, 0, 255);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 10.0f);
    glEnd();
    glPopAttrib();
}

// Kept apart from the retiring so that deleteDisplayLists and followModel2Moved need no GL call
// for lists; the names wait until paintView or releaseGL deletes them.
void deleteRetiredLists(CViewer& viewer) {
    for (const uint32_t id : viewer.retiredLists)
        glDeleteLists(id, 1);
    viewer.retiredLists.clear();
}

} // namespace

std::string formatFrameTime(int64_t milliseconds) {
    // A frame under a millisecond counts as one, which avoids a division by zero and caps the rate
    // at 1000. For 16 ms, 62.5 + 0.5 gives 63 fps and 0.016 s; at 3000 ms the rate rounds to 0.
    const int64_t dt = milliseconds > 0 ? milliseconds : 1;
    const int fps = static_cast<int>(1000.0 / static_cast<double>(dt) + 0.5);
    const double spf = static_cast<double>(dt) / 1000.0;
    char text[64];
    std::snprintf(text, sizeof text, "%5d[fps] ( %6.3lf[spf] )", fps, spf);
    return text;
}

// Returns the frame time text, or an empty string before GL is ready. The GL context must be
// current.
std::string paintView(CViewer& viewer) {
    if (!viewer.glReady)
        return {};
    deleteRetiredLists(viewer);
    deleteRetiredBuffers(viewer);
    glViewport(0, 0, viewer.viewportWidth, viewer.viewportHeight);
    loadViewMatrices(viewer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glPushMatrix();
    // Compiled once and kept until releaseGL. Without a free list name the axes are left out of
    // this paint and tried again at the next.
    if (viewer.axesList == 0) {
        const GLuint id = glGenLists(1);
        if (id != 0) {
            glNewList(id, GL_COMPILE);
            drawAxes();
            glEndList();
            viewer.axesList = id;
        }
    }
    if (viewer.axesList != 0)
        glCallList(viewer.axesList);
    glPopMatrix();

    glPushMatrix();
    const auto start = std::chrono::steady_clock::now();
    drawSceneRender(viewer);
    // Taken before glFinish, so the time covers issuing the scene, including any lists compiled in
    // this paint, but not the wait for GL to complete it. The axes are outside it as well.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    glPopMatrix();
    glFinish();
    return formatFrameTime(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Retires the lists of the current slot. The zeroed ids make the next paint compile the shown
// kinds afresh, while hidden ones wait until they are shown.
void deleteDisplayLists(CViewer& viewer) {
    const size_t slot = slotIndex(viewer);
    for (auto& perSlot : viewer.displayLists) {
        if (perSlot[slot] != 0)
            viewer.retiredLists.push_back(perSlot[slot]);
        perSlot[slot] = 0;
    }
    // Whatever changed may be model 2, whichever slot is shown.
    retireModelBuffers(viewer);
    // Cheap to rebuild, and the other slot's model may have changed too (morph application).
    viewer.pickTopology[0].reset();
    viewer.pickTopology[1].reset();
}

// Works on slot 1 whichever slot is shown. Without buffers the lists of all kinds go; with them
// just the normals list does, since currentBuffers brings faces, lines and points up to date at
// the next paint.
void followModel2Moved(CViewer& viewer) {
    const bool buffered = drawsModel2FromBuffers(viewer);
    for (int kind = 0; kind < kListKinds; ++kind) {
        // The displacement lines are the record's, which a step leaves as they are.
        if (buffered && kind != kListNormals)
            continue;
        uint32_t& id = viewer.displayLists[static_cast<size_t>(kind)][1];
        if (id != 0)
            viewer.retiredLists.push_back(id);
        id = 0;
    }
    viewer.pickTopology[0].reset();
    viewer.pickTopology[1].reset();
}

// Needs the context still current, as it deletes at once instead of queueing. Model 2's buffers
// are retired before the queue of buffers is emptied, and the buffer functions are dropped only
// after that.
void releaseGL(CViewer& viewer) {
    deleteRetiredLists(viewer);
    retireModelBuffers(viewer);
    deleteRetiredBuffers(viewer);
    viewer.bufferFunctions.reset();
    // Both slots are covered here, unlike in deleteDisplayLists. Zeroing the ids lets a later
    // context start with nothing to delete.
    for (auto& perSlot : viewer.displayLists)
        for (uint32_t& id : perSlot) {
            if (id != 0)
                glDeleteLists(id, 1);
            id = 0;
        }
    if (viewer.axesList != 0)
        glDeleteLists(viewer.axesList, 1);
    viewer.axesList = 0;
    // From here on paintView and pick return at once.
    viewer.glReady = false;
}

namespace {

// Gives the member rather than its value, so that toggleDisplayFlag can write through it and
// displayFlag can read a const viewer. A value outside the enumeration ends up at drawNormals.
bool CViewer::*flagMember(DisplayFlag flag) {
    switch (flag) {
    case DisplayFlag::drawPoints:
        return &CViewer::drawPoints;
    case DisplayFlag::drawLines:
        return &CViewer::drawLines;
    case DisplayFlag::drawFaces:
        return &CViewer::drawFaces;
    case DisplayFlag::drawNormals:
        return &CViewer::drawNormals;
    case DisplayFlag::drawMT:
        return &CViewer::drawMT;
    case DisplayFlag::pickPoints:
        return &CViewer::pickPoints;
    case DisplayFlag::pickLines:
        return &CViewer::pickLines;
    case DisplayFlag::pickFaces:
        return &CViewer::pickFaces;
    }
    return &CViewer::drawNormals;
}

} // namespace

void toggleDisplayFlag(CViewer& viewer, DisplayFlag flag) {
    // What can be picked changes with these, so an old pick would no longer mean the same.
    if (flag != DisplayFlag::drawNormals && flag != DisplayFlag::drawMT)
        viewer.doc.clearCurrentSelection();
    // No list is dropped: a hidden kind keeps its list and can be shown again without compiling.
    bool& value = viewer.*flagMember(flag);
    value = !value;
    requestRedraw(viewer);
}

bool displayFlag(const CViewer& viewer, DisplayFlag flag) {
    return viewer.*flagMember(flag);
}

void setShadingMode(CViewer& viewer, ShadingMode mode) {
    // Applications in the other modes left model 2's clusters as they were.
    if (mode == ShadingMode::SmoothRecomputed && viewer.shadingMode != mode)
        refreshModel2Clusters(viewer.doc);
    // Assigned after the test above, which needs the old mode to tell a real change from setting
    // the same mode again.
    viewer.shadingMode = mode;
    deleteDisplayLists(viewer);
    requestRedraw(viewer);
}

// Clusters are asked for just in SmoothRecomputed mode. That saving is what obliges setShadingMode
// to refresh them on entering the mode, so the two conditions must stay in step.
ApplicationOptions applicationOptionsFor(const CViewer& viewer, bool rebuild) {
    return {.rebuild = rebuild, .clusters = viewer.shadingMode == ShadingMode::SmoothRecomputed};
}

} // namespace kalvex
