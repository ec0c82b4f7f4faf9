// Model 2 drawn from buffer objects that each application step updates where it moved, against
// the display lists made afresh from the same model: the pictures are the same pixel for pixel,
// for faces, lines and points, lit in every shading mode and with each kind of highlight, and the
// picks hit the same things.
#include "morph/application.h"
#include "view/gl_buffers.h"
#include "view/picking.h"
#include "view/scene.h"
#include "view/scene_buffers.h"
#include "view_test_support.h"

#include <GL/glu.h>
#include <cmath>
#include <gtest/gtest.h>

namespace kalvex {
namespace {

using test::FaceSpec;

// A bent grid of quads, a concave dart, a pentagon and a red triangle, with a record that moves
// a band of the grid and the dart's inner corner (far enough at full weight to make it convex).
void loadScene(WindowDocument& doc) {
    CModel& m = doc.model1;
    std::vector<Vector3> positions;
    std::vector<FaceSpec> faces;
    constexpr int kCells = 10;
    constexpr int kSide = kCells + 1;
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            const float x = -17.0f + 1.4f * static_cast<float>(i);
            const float y = -12.0f + 1.4f * static_cast<float>(j);
            positions.push_back({x, y, 2.0f * std::sin(0.4f * x) * std::cos(0.3f * y)});
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const int32_t a = j * kSide + i;
            faces.push_back({{a, a + 1, a + kSide + 1, a + kSide}});
        }
    const auto dart = static_cast<int32_t>(positions.size());
    positions.insert(positions.end(), {{2, -10, 0}, {6, -6, 1}, {10, -10, 0}, {6, 2, 0}});
    faces.push_back({{dart, dart + 1, dart + 2, dart + 3}});
    const auto pentagon = static_cast<int32_t>(positions.size());
    positions.insert(positions.end(), {{4, 5, 0}, {9, 4, 1}, {11, 8, 0}, {8, 12, 0}, {4, 10, 1}});
    faces.push_back({{pentagon, pentagon + 1, pentagon + 2, pentagon + 3, pentagon + 4}});
    const auto triangle = static_cast<int32_t>(positions.size());
    positions.insert(positions.end(), {{12, -4, 0}, {18, -2, 0}, {14, 4, 2}});
    FaceSpec red{{triangle, triangle + 1, triangle + 2}};
    red.material = 1;
    faces.push_back(red);
    m.findOrAddMaterial(kNoName);
    Material& material = m.materials[static_cast<size_t>(m.findOrAddMaterial("red"))];
    material.diffuse[1] = material.diffuse[2] = 0.1f;
    material.specular[0] = 0.5f;
    material.shininess = 20.0f;
    test::addFaces(m, positions, faces);

    MorphTarget record;
    record.name = "band";
    record.basept = static_cast<int32_t>(m.positions.size());
    auto move = [&](int32_t v, Vector3 delta) {
        record.indices.push_back(v);
        record.vertices.push_back(m.positions[static_cast<size_t>(v)]);
        record.deltas.push_back(delta);
    };
    for (int j = 2; j < 8; ++j)
        for (int i = 3; i < 7; ++i)
            move(j * kSide + i, {0.3f * static_cast<float>(i % 3), 0.4f, 3.0f});
    move(dart + 1, {0, -6, 0});
    move(pentagon + 2, {1, 1, -2});
    updateMaxDelta(record);
    doc.MTList.push_back(std::move(record));
    doc.selectedMT = 0;
    doc.currentSlot = Slot::Model2;
}

class BufferDrawingTest : public test::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        functions = resolveBufferFunctions(HeadlessContext::procAddress);
        ASSERT_NE(functions, nullptr) << "the headless context has no buffer objects";
        for (CViewer* v : {&viewer, &lists}) {
            initGLState(*v);
            resizeView(*v, kWidth, kHeight);
            rotateView(*v, 25.0f, 1.0f, 0.4f, 0.0f);
            loadScene(v->doc);
            v->bufferFunctions = functions;
        }
        lists.model2FromBuffers = false; // the switch: lists although buffers exist
        lists.drawMT = viewer.drawMT = false;
    }
    void TearDown() override {
        releaseGL(lists);
        ViewFixture::TearDown();
    }

    // The same step on both: an application the way the shell follows it.
    void step(float weight, bool rebuild = false) {
        for (CViewer* v : {&viewer, &lists}) {
            const ApplicationOutcome outcome =
                applyMorphTargets(v->doc, weight, applicationOptionsFor(*v, rebuild));
            ASSERT_TRUE(outcome.changed);
            if (outcome.rebuilt)
                deleteDisplayLists(*v);
            else
                followModel2Moved(*v);
        }
    }

    // Paints both and expects the same picture; returns the buffers' one.
    RgbImage expectSamePicture(const std::string& name) {
        const RgbImage buffered = paint(viewer);
        EXPECT_NE(viewer.model2Buffers, nullptr) << name << ": not drawn from buffers";
        const RgbImage listed = paint(lists);
        EXPECT_EQ(lists.model2Buffers, nullptr) << name;
        size_t differing = 0;
        for (size_t k = 0; k < buffered.pixels.size(); k += 3)
            differing += !std::equal(buffered.pixels.begin() + k, buffered.pixels.begin() + k + 3,
                                     listed.pixels.begin() + k);
        if (differing != 0) {
            ADD_FAILURE() << name << ": " << differing << " pixels differ";
            keepImage(buffered, name + "-buffers");
            keepImage(listed, name + "-lists");
        }
        return buffered;
    }

    void checkOddTables(bool drawnTwice);

    std::shared_ptr<const BufferFunctions> functions;
    CViewer lists;
};

// The client pixel of a model point under the viewer's camera.
ViewPoint projectToView(const CViewer& viewer, const Vector3& p) {
    loadViewMatrices(viewer);
    GLdouble modelview[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble x = 0, y = 0, z = 0;
    gluProject(p.x, p.y, p.z, modelview, projection, viewport, &x, &y, &z);
    return makeViewPoint(static_cast<int>(std::floor(x)),
                         viewer.viewportHeight - 1 - static_cast<int>(std::floor(y)));
}

size_t litPixels(const RgbImage& image) {
    size_t lit = 0;
    for (size_t k = 0; k < image.pixels.size(); k += 3)
        lit += image.pixels[k] + image.pixels[k + 1] + image.pixels[k + 2] > 60;
    return lit;
}

TEST_F(BufferDrawingTest, StepsDrawTheListsPictureInEveryModeAndDisplay) {
    struct Display {
        const char* name;
        bool faces, lines, points;
    } displays[] = {
        {"faces", true, false, false},
        {"lines", false, true, false},
        {"points", false, false, true},
        {"all", true, true, true},
    };
    const ShadingMode modes[] = {ShadingMode::SmoothRecomputed, ShadingMode::Flat,
                                 ShadingMode::SmoothFromFile};
    for (const ShadingMode mode : modes)
        for (const Display& display : displays) {
            const std::string name =
                std::string(display.name) + "-mode" + std::to_string(static_cast<int>(mode));
            for (CViewer* v : {&viewer, &lists}) {
                setShadingMode(*v, mode);
                v->drawFaces = display.faces;
                v->drawLines = display.lines;
                v->drawPoints = display.points;
            }
            step(0.2f, true);
            EXPECT_GT(litPixels(expectSamePicture(name + "-rebuilt")), 500u) << name;
            // Full weight makes the dart convex (another cut); 0 puts everything back.
            for (const float weight : {0.6f, 1.0f, 0.0f, 0.45f}) {
                step(weight);
                expectSamePicture(name + "-step" + std::to_string(weight));
            }
            ASSERT_NE(viewer.model2Buffers, nullptr);
            EXPECT_EQ(viewer.model2Buffers->updates, 4u) << name << ": made again, not updated";
        }
}

// Tables as hostile files leave them: faces the arrays leave out in part or whole and, when
// `drawnTwice`, a face drawn from two groups (its data in two places: the buffers are made again
// at each step).
void BufferDrawingTest::checkOddTables(bool drawnTwice) {
    for (CViewer* v : {&viewer, &lists}) {
        CModel& m = v->doc.model1;
        Face outside = m.faces[45];
        outside.positionIndices[2] = 99999; // a corner without a position
        Face noMaterial = m.faces[46];
        noMaterial.materialIndex = 7; // lines and points only
        Face badNormal = m.faces[47];
        badNormal.normalIndices = {0, 0, 5, 0}; // one corner without a file normal
        m.normals = {{0, 0, 1}};
        for (const Face& face : {outside, noMaterial, badNormal}) {
            m.groups[0]->faceIndices.push_back(static_cast<int32_t>(m.faces.size()));
            m.faces.push_back(face);
        }
        if (drawnTwice)
            m.groups[0]->faceIndices.push_back(44);
        computeFaceNormals(m);
        buildVertexLinks(m);
        computeSmoothNormals(m, false);
    }
    for (const ShadingMode mode : {ShadingMode::SmoothRecomputed, ShadingMode::SmoothFromFile}) {
        const std::string name = "odd-mode" + std::to_string(static_cast<int>(mode));
        for (CViewer* v : {&viewer, &lists})
            setShadingMode(*v, mode);
        step(0.4f, true);
        expectSamePicture(name + "-rebuilt");
        for (const float weight : {1.0f, 0.7f}) {
            step(weight);
            expectSamePicture(name + "-step" + std::to_string(weight));
        }
        ASSERT_NE(viewer.model2Buffers, nullptr);
        EXPECT_EQ(viewer.model2Buffers->updates, drawnTwice ? 0u : 2u) << name;
    }
}

TEST_F(BufferDrawingTest, FacesLeftOutDrawTheSame) {
    checkOddTables(false);
}

TEST_F(BufferDrawingTest, AFaceDrawnTwiceDrawsTheSame) {
    checkOddTables(true);
}

TEST_F(BufferDrawingTest, HighlightsAndPicksAfterAStepAreTheLists) {
    step(0.3f, true);
    paint(viewer);
    step(0.9f);
    // A moved vertex of the band, picked where it is now.
    const int32_t moved = 5 * 11 + 4;
    const Vector3 p = viewer.doc.model2.positions[static_cast<size_t>(moved)];
    const ViewPoint at = projectToView(viewer, p);
    for (const PickKind kind : {PickKind::Face, PickKind::Line, PickKind::Point}) {
        for (CViewer* v : {&viewer, &lists}) {
            v->pickFaces = kind == PickKind::Face;
            v->pickLines = kind == PickKind::Line;
            v->pickPoints = kind == PickKind::Point;
            v->doc.selection[1].clear();
            pickAt(*v, at);
        }
        const std::string name = "highlight-" + std::to_string(static_cast<int>(kind));
        EXPECT_EQ(viewer.doc.selection[1].kind(), kind) << name;
        EXPECT_EQ(viewer.doc.selection[1].names, lists.doc.selection[1].names) << name;
        expectSamePicture(name);
    }
}

TEST_F(BufferDrawingTest, ModelOneStaysInListsAndModelTwoFollowsARebuild) {
    step(0.5f, true);
    paint(viewer);
    ASSERT_NE(viewer.model2Buffers, nullptr);
    viewer.doc.currentSlot = lists.doc.currentSlot = Slot::Model1;
    step(0.8f); // model 2 moves while model 1 is shown
    const RgbImage first = paint(viewer);
    EXPECT_EQ(first.pixels, paint(lists).pixels);
    viewer.doc.currentSlot = lists.doc.currentSlot = Slot::Model2;
    expectSamePicture("after-model1");
    // Made afresh (a list change): the next paint builds new buffers.
    step(0.1f, true);
    expectSamePicture("rebuilt");
}

} // namespace
} // namespace kalvex
