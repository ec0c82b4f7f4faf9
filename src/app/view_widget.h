#pragma once
// The 3D view: a QOpenGLWidget (compatibility profile) that hands sizing, painting and the mouse
// to the view library. Left drag rotates (and takes the focus), middle drag pans, releasing
// either ends the drag, a right-button release picks. Mouse positions are taken in device
// pixels, the pixels the view draws in, so picking and the trackball match the picture on
// high-DPI screens. The wheel is left to the main window.

#include "view/camera.h"
#include "view/viewer.h"

#include <QOpenGLWidget>
#include <functional>
#include <string>

namespace kalvex {

class ViewWidget final : public QOpenGLWidget {
public:
    explicit ViewWidget(CViewer& viewer, QWidget* parent);
    ~ViewWidget() override;

    // After every paint that drew: the frame-time text for the status bar.
    std::function<void(const std::string&)> onFrameTime;
    // After every right-button pick, hit or not.
    std::function<void()> onPicked;

    // While held, painting keeps the last picture and reads nothing of the viewer's models (a
    // step writes them on another thread); a paint left out is made once it is let go. Holds
    // nest: each true is ended by one false.
    void setHeld(bool held);
    // How long the last paint that drew took (a large mesh in software OpenGL takes seconds).
    double lastPaintMs() const { return lastPaintMs_; }

    // A widget position in the device pixels of the drawing.
    ViewPoint devicePoint(QPointF position) const;

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void releaseContextResources();
    void resizeToDevicePixels();

    CViewer& viewer_;
    int holds_ = 0;
    double lastPaintMs_ = 0.0;
    bool paintLeftOut_ = false;
};

} // namespace kalvex
