#pragma once
// The one viewer of the run: the window's document (models, list, flags, the slot shown and its
// picks) beside the view's own state: the shading, the camera, lights, display lists and display
// switches of the 3D view. Owned by the entry point, handed by reference; the shell's commands get
// the document alone.
// The GL context, the window and the status bar belong to the shell; the view reaches them only
// through the callbacks it is given.

#include "morph/window_document.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kalvex {

// The normals the faces are lit with.
enum class ShadingMode : int32_t {
    Flat = 0,             // the face normal
    SmoothRecomputed = 1, // the smoothing cluster of the corner (application keeps them current)
    SmoothFromFile = 2,   // the file's corner normals
};

// The rotation centre.
enum class PivotMode : int32_t {
    Origin = 0,
    ModelCentre = 1, // the current model's box centre
    Selection = 2,   // the point of the current slot's selection
};

// What a mouse drag does.
enum class DragMode : int32_t { None = 0, Rotate = 1, Pan = 2, Zoom = 3 };

struct LightRecord {
    bool enabled = false;
    float position[4] = {0, 0, 1, 0};
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};
    float spotDirection[3] = {0, 0, -1};
    float spotExponent = 0;
    float spotCutoff = 180;
    float constantAttenuation = 1;
    float linearAttenuation = 0;
    float quadraticAttenuation = 0;
};

// Display-list kinds, the first index of CViewer::displayLists.
enum DisplayListKind : int {
    kListPoints = 0,
    kListLines,
    kListFaces,
    kListNormals,
    kListMT,
    kListKinds
};

struct PickTopology;
struct BufferFunctions;
struct ModelBuffers;

struct CViewer {
    CViewer();

    CModel& currentModel() { return doc.currentModel(); }
    const CModel& currentModel() const { return doc.currentModel(); }

    WindowDocument doc;
    ShadingMode shadingMode = ShadingMode::SmoothRecomputed;

    uint32_t axesList = 0;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    DragMode dragMode = DragMode::None;
    int16_t lastMouseX = 0;
    int16_t lastMouseY = 0;
    float trackballVector[3] = {0, 0, 0};
    Vector3 viewCentre;
    float scale = 10.0f;
    float rotation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // column-major
    Vector3 pivotEye;
    Vector3 pivotModel;
    std::array<std::array<uint32_t, 2>, kListKinds> displayLists{}; // [kind][slot], 0: to build
    std::array<LightRecord, 4> lights{};
    float lineWidth = 1.0f;
    float pointSize = 4.0f;
    float deltaColourMax[4] = {1.0f, 0.5f, 0.5f, 0.0f};
    float deltaColourMin[4] = {0.5f, 1.0f, 0.5f, 0.0f};
    bool allowRotate = true;
    bool allowPan = true;
    bool allowZoom = true;
    bool drawPoints = true;
    bool drawLines = true;
    bool drawFaces = true;
    bool drawNormals = false;
    bool drawMT = true;
    bool pickPoints = true;
    bool pickLines = true;
    bool pickFaces = true;
    PivotMode pivotMode = PivotMode::ModelCentre;

    // Set by initGLState, cleared by releaseGL: whether the shell's context carries our state.
    bool glReady = false;
    // List ids dropped while no context may be current; the next paint deletes them.
    std::vector<uint32_t> retiredLists;
    // Packed faces of each slot for the pick's pre-test, built by the first pick after a change;
    // dropped (for both slots) by every deleteDisplayLists.
    std::array<std::shared_ptr<const PickTopology>, 2> pickTopology{};
    // The context's buffer-object functions (set by the shell once its context is made; null
    // where the context has none) and whether model 2 is drawn with them: its faces, lines and
    // points then come from buffers that a step updates where it moved, the rest from lists.
    std::shared_ptr<const BufferFunctions> bufferFunctions;
    bool model2FromBuffers = true;
    // Model 2's buffers, built by the first paint that draws them; null: to build.
    std::shared_ptr<ModelBuffers> model2Buffers;
    // Buffer names dropped while no context may be current; the next paint deletes them.
    std::vector<uint32_t> retiredBuffers;
    // Asks the shell to repaint the view (QWidget::update); unset means nobody listens.
    std::function<void()> redrawRequest;
};

// Calls redrawRequest when the shell has set it: the "invalidate without erase" of the view.
inline void requestRedraw(CViewer& viewer) {
    if (viewer.redrawRequest)
        viewer.redrawRequest();
}

inline CViewer::CViewer() {
    LightRecord& key = lights[0];
    key.enabled = true;
    key.diffuse[0] = key.diffuse[1] = key.diffuse[2] = 1.0f;
    key.specular[0] = key.specular[1] = key.specular[2] = 0.2f;
}

} // namespace kalvex
