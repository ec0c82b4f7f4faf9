/*
 * Turns a click into the point, edge or face under it and answers queries about the stored
 * selection. A pick loads the view matrices, has PickCulling choose candidate faces with the
 * matrices of the selection pass, draws those in GL_SELECT mode under nested names, and lets
 * chooseHit reduce the hit records to one SelectionRecord for the current slot. The names tie both
 * halves together: names[1] is the kind, names[2] the group, names[3] the face's place in that
 * group and names[4] the corner. The queries check these numbers against the current model,
 * because a selection can outlive the tables it came from.
 */
#include "view/picking.h"

#include "base/fixed_text.h"
#include "morph/reports.h"
#include "view/model_access.h"
#include "view/pick_culling.h"
#include "view/scene_geometry.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <vector>

namespace kalvex {

namespace {

constexpr size_t kFirstBufferWords = 512;
// Beyond this (256 MB) an overflow is reported rather than grown further.
constexpr size_t kLargestBufferWords = size_t{1} << 26;
// The margins in pick_culling.cpp assume this size (5 pixels per clip unit), so the two must
// change together.
constexpr float kPickRegionPixels = 10.0f;

void positionVertex(const CModel& model, const Face& face, int32_t corner) {
    if (const Vector3* p = cornerPosition(model, face, corner))
        glVertex3f(p->x, p->y, p->z);
}

// The candidate faces of one pass under their names; a group whose faces all miss the region
// pushes no name, which changes no hit record.
template <class DrawFace>
void forEachNamedFace(const CModel& model, const PickCulling& culling, bool filled,
                      DrawFace&& drawFace) {
    // Candidates arrive group by group, so one open group name is enough. Candidates (group 0,
    // position 3), (0, 7), (2, 1) push 0, push and pop 3 and 7, pop 0, then push 2 around 1.
    bool groupOpen = false;
    uint32_t group = 0;
    for (const CandidateFace& candidate : culling.candidates()) {
        if (filled && !candidate.faceRegion)
            continue;
        if (!groupOpen || candidate.group != group) {
            if (groupOpen)
                glPopName();
            group = candidate.group;
            glPushName(group);
            groupOpen = true;
        }
        glPushName(candidate.position);
        drawFace(model.faces[candidate.faceIndex]);
        glPopName();
    }
    if (groupOpen)
        glPopName();
}

// A hit here carries four names (base, kind, group, position), so its record takes 3 + 4 = 7
// words, the figure selectBufferBound counts with.
void selectFaces(const CModel& model, const PickCulling& culling) {
    glPushName(pickName(PickKind::Face));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    FaceFill fill;
    forEachNamedFace(model, culling, true, [&](const Face& face) {
        fill.build(model, face);
        glBegin(GL_TRIANGLES);
        for (const Vector3& p : fill.triangles)
            glVertex3f(p.x, p.y, p.z);
        glEnd();
    });
    glPopName();
}

void selectEdges(const CModel& model, const PickCulling& culling) {
    glPushName(pickName(PickKind::Line));
    glLineWidth(2.0f);
    forEachNamedFace(model, culling, false, [&](const Face& face) {
        const int32_t corners = cornersOf(face);
        for (int32_t j = 0; j < corners; ++j) {
            // The last corner joins the first: four corners give edges 0-1, 1-2, 2-3 and 3-0, each
            // named by its first corner.
            const int32_t next = (j + 1) % corners;
            if (culling.edgeOutside(model, face, j, next))
                continue;
            // GL does not allow name changes between glBegin and glEnd, so each edge needs a pair
            // of its own.
            glPushName(static_cast<GLuint>(j));
            glBegin(GL_LINES);
            positionVertex(model, face, j);
            positionVertex(model, face, next);
            glEnd();
            glPopName();
        }
    });
    glPopName();
}

void selectPoints(const CModel& model, const PickCulling& culling) {
    glPushName(pickName(PickKind::Point));
    glPointSize(5.0f);
    forEachNamedFace(model, culling, false, [&](const Face& face) {
        for (int32_t j = 0; j < cornersOf(face); ++j) {
            // The same corner given twice reduces the edge test to a test of that one point, and
            // also drops corners whose position is missing.
            if (culling.edgeOutside(model, face, j, j))
                continue;
            glPushName(static_cast<GLuint>(j));
            glBegin(GL_POINTS);
            positionVertex(model, face, j);
            glEnd();
            glPopName();
        }
    });
    glPopName();
}

// The selection pass: faces, edges, points, each when it is both drawn and pickable.
void drawSceneSelect(const CViewer& viewer, const PickCulling& culling) {
    const CModel& model = viewer.currentModel();
    // Line width, point size and polygon mode set for picking must not leak into the next paint.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    if (viewer.drawFaces && viewer.pickFaces)
        selectFaces(model, culling);
    if (viewer.drawLines && viewer.pickLines)
        selectEdges(model, culling);
    if (viewer.drawPoints && viewer.pickPoints)
        selectPoints(model, culling);
    glPopAttrib();
}

// One GL_SELECT pass into `buffer`; the hit count, -1 on overflow.
void loadPickProjection(const CViewer& viewer, int x, int y) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glLoadIdentity();
    // Client y runs down and GL window y runs up: with a height of 600, y = 100 becomes 500. The
    // pick matrix goes in before the projection, so that it acts on the already projected
    // coordinates.
    gluPickMatrix(x, viewer.viewportHeight - y, kPickRegionPixels, kPickRegionPixels, viewport);
    applyProjection(viewer);
}

int selectPass(const CViewer& viewer, int x, int y, const PickCulling& culling,
               std::vector<GLuint>& buffer) {
    // GL accepts a selection buffer only outside GL_SELECT mode and writes through this pointer
    // until the mode is left, so the vector must not be resized in between.
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    // This base name fills names[0], which puts the kind at names[1] where chooseHit and the
    // queries read it.
    glPushName(0);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    loadPickProjection(viewer, x, y);
    glMatrixMode(GL_MODELVIEW);

    drawSceneSelect(viewer, culling);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glFlush();
    glMatrixMode(GL_MODELVIEW);
    // Leaving GL_SELECT is what yields the hit count, or -1 on overflow; the buffer may be read
    // after this.
    return glRenderMode(GL_RENDER);
}

// The pre-test with the slot's packed faces, rebuilt when missing or found stale.
PickCulling pretest(CViewer& viewer) {
    const CModel& model = viewer.currentModel();
    std::shared_ptr<const PickTopology>& topology = viewer.pickTopology[slotIndex(viewer)];
    if (topology && topologyMatches(*topology, model)) {
        // The match above covers table sizes and positions, not which faces a group lists.
        // PickCulling compares its candidates with the live groups, and a disagreement leads to
        // the rebuild below.
        PickCulling culling(model, *topology);
        if (culling.consistent())
            return culling;
    }
    topology = std::make_shared<const PickTopology>(buildPickTopology(model));
    return PickCulling(model, *topology);
}

} // namespace

int pick(CViewer& viewer, int x, int y) {
    return pickStartingWith(viewer, x, y, 0);
}

int pickStartingWith(CViewer& viewer, int x, int y, size_t firstWords) {
    if (!viewer.glReady)
        return 0;
    // The viewport has to be set first, since loadPickProjection reads it back from GL.
    glViewport(0, 0, viewer.viewportWidth, viewer.viewportHeight);
    loadViewMatrices(viewer);
    // The pre-test runs with the matrices of the selection pass.
    glMatrixMode(GL_PROJECTION);
    // The pick projection is in place just while the pre-test reads the matrices. Popping it gives
    // selectPass the plain view projection, on which it builds the pick projection again.
    glPushMatrix();
    loadPickProjection(viewer, x, y);
    glMatrixMode(GL_MODELVIEW);
    const CModel& model = viewer.currentModel();
    const PickCulling culling = pretest(viewer);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    // A dense mesh can give more hits than 512 words hold; the buffer starts as large as the
    // candidates could fill and grows on overflow. The choice among hits does not depend on it.
    const size_t bound = culling.selectBufferBound(model, viewer.drawFaces && viewer.pickFaces,
                                                   viewer.drawLines && viewer.pickLines,
                                                   viewer.drawPoints && viewer.pickPoints);
    // For 100 candidate quads with all three kinds on, the bound is 100 * (7 + 32 + 32) = 7100
    // words; five such quads need 355 and get the minimum of 512.
    const size_t first = firstWords > 0 ? firstWords : std::max(bound, kFirstBufferWords);
    std::vector<GLuint> buffer(std::min(first, kLargestBufferWords));
    int hits = selectPass(viewer, x, y, culling, buffer);
    // A repeated pass draws the same candidates into a buffer four times as large, with the last
    // step cut to the limit, so the loop ends even if every pass overflows.
    while (hits < 0 && buffer.size() < kLargestBufferWords) {
        buffer.assign(std::min(buffer.size() * 4, kLargestBufferWords), 0);
        hits = selectPass(viewer, x, y, culling, buffer);
    }
    // A miss or an overflow leaves the previous selection in place.
    if (hits > 0)
        viewer.doc.selection[slotIndex(viewer)] = chooseHit(buffer, hits);
    return hits;
}

// Walks records of the form name count, nearest depth, farthest depth, names. Since `at` never
// passes the end of the buffer, the size checks subtract from the size and cannot wrap around.
SelectionRecord chooseHit(std::span<const uint32_t> buffer, int count) {
    SelectionRecord chosen;
    float chosenKey = 0.0f;
    bool haveChoice = false;
    size_t at = 0;
    for (int record = 0; record < count; ++record) {
        if (buffer.size() - at < 3)
            break;
        const uint32_t nameCount = buffer[at];
        const uint32_t farthest = buffer[at + 2];
        const size_t names = at + 3;
        if (buffer.size() - names < nameCount)
            break;
        // Stepping on before the name count is judged lets a skipped record still lead to the next
        // one.
        at = names + nameCount;
        if (nameCount > 10)
            continue;
        SelectionRecord candidate;
        std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(names), nameCount,
                    candidate.names.begin());
        // Depths closer than a float's precision count as equal, so the kind decides.
        const float key = static_cast<float>(farthest) * (1.0f / 2147483648.0f);
        // Farthest depths 4294967295 and 4294967200 both round to 4294967296 as floats and give
        // the key 2.0, so the lower kind name wins. The strict comparisons keep the earlier record
        // on a full tie.
        if (!haveChoice || key < chosenKey ||
            (key == chosenKey && candidate.names[1] < chosen.names[1])) {
            chosen = candidate;
            chosenKey = key;
            haveChoice = true;
        }
    }
    return chosen;
}

bool pickAt(CViewer& viewer, ViewPoint point) {
    if (pick(viewer, point.x, point.y) <= 0)
        return false;
    // This has to follow the pick, which stores the selection that the pivot is to follow.
    if (viewer.pivotMode == PivotMode::Selection)
        setPivotMode(viewer, PivotMode::Selection);
    requestRedraw(viewer);
    return true;
}

int selectionKind(const CViewer& viewer) {
    switch (currentSelection(viewer).kind()) {
    case PickKind::Face:
        return 1;
    case PickKind::Line:
        return 2;
    case PickKind::Point:
        return 3;
    default:
        return 0;
    }
}

int32_t selectedPositionIndex(const CViewer& viewer) {
    const SelectionRecord& record = currentSelection(viewer);
    if (record.kind() != PickKind::Point)
        return -1;
    const CModel& model = viewer.currentModel();
    const Face* face = selectedFace(model, record);
    // The corner number is checked while still unsigned, so the cast below cannot turn a large
    // stale value into a negative index.
    if (face == nullptr || record.names[4] >= static_cast<uint32_t>(cornersOf(*face)))
        return -1;
    const int32_t corner = static_cast<int32_t>(record.names[4]);
    if (cornerPosition(model, *face, corner) == nullptr)
        return -1;
    return face->positionIndices[corner];
}

int32_t selectPositionByNumber(CViewer& viewer, int32_t number) {
    const CModel& model = viewer.currentModel();
    const int64_t last = static_cast<int64_t>(model.positions.size()) - 1;
    // With 8 positions, -1 becomes 7, 8 becomes 0 and 5 stays 5. The 64-bit type keeps the size
    // arithmetic clear of int32_t limits.
    const int64_t target = number < 0 ? last : (number > last ? 0 : number);
    for (size_t g = 0; g < model.groups.size(); ++g) {
        if (!model.groups[g])
            continue;
        const size_t count = model.groups[g]->faceIndices.size();
        for (size_t f = 0; f < count; ++f) {
            const Face* face = faceInGroup(model, g, f);
            if (face == nullptr)
                continue;
            for (int32_t j = 0; j < cornersOf(*face); ++j) {
                if (face->positionIndices[j] != target)
                    continue;
                // These are the names the point pass would have recorded for this corner, so later
                // readers cannot tell the selection from a picked one. names[0] is left as it was.
                SelectionRecord& record = viewer.doc.selection[slotIndex(viewer)];
                record.names[1] = pickName(PickKind::Point);
                record.names[2] = static_cast<uint32_t>(g);
                record.names[3] = static_cast<uint32_t>(f);
                record.names[4] = static_cast<uint32_t>(j);
                requestRedraw(viewer);
                return static_cast<int32_t>(target);
            }
        }
    }
    return -1;
}

std::string selectionReport(const CViewer& viewer) {
    const SelectionRecord& selection = currentSelection(viewer);
    const CModel& model = viewer.currentModel();
    const PickKind kind = selection.kind();
    if (kind != PickKind::Face && kind != PickKind::Line && kind != PickKind::Point)
        return {};
    const Face* face = selectedFace(model, selection);
    if (!face)
        return {};
    // The number is the face's place within its group, not its index in model.faces.
    if (kind == PickKind::Face)
        return "*sel Face: " + std::to_string(selection.names[3]) + "\r\n";
    const auto& corners = face->positionIndices;
    uint32_t k = selection.names[4];
    if (corners.empty() || k >= corners.size())
        return {};
    int32_t v = corners[k];
    // Prints the position numbers as the face stores them; with k = 3 of four corners the second
    // number is that of corner 0. The coordinates are not needed here, so the range check waits
    // for the point case.
    if (kind == PickKind::Line)
        return "*sel Line: " + std::to_string(v) + "-" +
               std::to_string(corners[(k + 1) % corners.size()]) + "\r\n";
    if (v < 0 || static_cast<size_t>(v) >= model.positions.size())
        return {};
    const Vector3& p = model.positions[static_cast<size_t>(v)];
    return "*sel Point: " + std::to_string(v) + " (" + fixed6(p.x) + ", " + fixed6(p.y) + ", " +
           fixed6(p.z) + ")\r\n";
}

} // namespace kalvex
