#include "app/view_widget.h"

#include "view/gl_buffers.h"
#include "view/picking.h"
#include "view/scene.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace kalvex {

ViewWidget::ViewWidget(CViewer& viewer, QWidget* parent) : QOpenGLWidget(parent), viewer_(viewer) {
    setObjectName("viewChild");
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    setFormat(format);
    // Each paint clears and draws the whole picture itself; kept between paints, the picture
    // stays on screen while painting is held (otherwise a held view shows black).
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setMouseTracking(false);     // plain moves neither reach the view nor repaint it
    setFocusPolicy(Qt::NoFocus); // only a left click takes the focus (below)
    viewer_.redrawRequest = [this] {
        update();
    };
}

ViewWidget::~ViewWidget() {
    viewer_.redrawRequest = nullptr;
    makeCurrent();
    releaseContextResources();
    doneCurrent();
    // The base class destroys the context after this object has ceased to be a ViewWidget.
    if (QOpenGLContext* gl = context())
        disconnect(gl, nullptr, this, nullptr);
}

ViewPoint ViewWidget::devicePoint(QPointF position) const {
    const qreal ratio = devicePixelRatioF();
    return makeViewPoint(static_cast<int>(std::floor(position.x() * ratio)),
                         static_cast<int>(std::floor(position.y() * ratio)));
}

void ViewWidget::initializeGL() {
    initGLState(viewer_);
    // OpenGL 1.5 buffers, resolved by Qt for this context; without them model 2 stays in lists.
    QOpenGLContext* gl = context();
    if (gl->functions()->hasOpenGLFeature(QOpenGLFunctions::Buffers))
        viewer_.bufferFunctions = resolveBufferFunctions(
            [gl](const char* name) { return GLProcedure(gl->getProcAddress(name)); });
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        releaseContextResources();
        doneCurrent();
    });
}

void ViewWidget::releaseContextResources() {
    if (viewer_.glReady)
        releaseGL(viewer_);
}

void ViewWidget::resizeToDevicePixels() {
    const qreal ratio = devicePixelRatioF();
    resizeView(viewer_, static_cast<int>(std::lround(width() * ratio)),
               static_cast<int>(std::lround(height() * ratio)));
}

void ViewWidget::resizeGL(int, int) {
    resizeToDevicePixels();
}

void ViewWidget::setHeld(bool held) {
    holds_ = std::max(0, holds_ + (held ? 1 : -1));
    if (holds_ == 0 && paintLeftOut_) {
        paintLeftOut_ = false;
        update();
    }
}

void ViewWidget::paintGL() {
    if (holds_ > 0) {
        paintLeftOut_ = true;
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    const qreal ratio = devicePixelRatioF();
    if (viewer_.viewportWidth != std::lround(width() * ratio) ||
        viewer_.viewportHeight != std::lround(height() * ratio))
        resizeToDevicePixels(); // moved to a screen of another pixel ratio
    const std::string frameTime = paintView(viewer_);
    lastPaintMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    if (!frameTime.empty() && onFrameTime)
        onFrameTime(frameTime);
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
    const ViewPoint point = devicePoint(event->position());
    if (event->button() == Qt::LeftButton) {
        beginRotate(viewer_, point);
        setFocus(Qt::MouseFocusReason);
    } else if (event->button() == Qt::MiddleButton) {
        beginPan(viewer_, point);
    }
    // Qt grabs the mouse from the press until the last button is released.
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        endDrag(viewer_);
    } else if (event->button() == Qt::RightButton) {
        makeCurrent();
        pickAt(viewer_, devicePoint(event->position()));
        doneCurrent();
        if (onPicked)
            onPicked();
    }
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event) {
    dragTo(viewer_, devicePoint(event->position()));
}

} // namespace kalvex
