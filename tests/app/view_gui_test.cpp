/*
 * Sends synthetic mouse and wheel events to the OpenGL view and checks the viewer state, the info
 * text and the drawn pixels that result. Each test starts by dropping a model and fitting it, so
 * that model points land at pixels the fixture can compute. That computation runs from model space
 * to device pixels and then back to Qt's widget coordinates, which is where mouse events are
 * placed. Wheel events go to the main window instead, at a point that lies inside the view.
 */
#include "app/main_menu.h"
#include "gui_fixture.h"

#include <QImage>
#include <cmath>

namespace kalvex {
namespace {

class ViewGui : public GuiTest {
protected:
    // Where a model point of the fitted, unrotated view appears, in widget coordinates.
    QPoint widgetPointOf(const Vector3& p) {
        // The viewport is measured in device pixels but QTest clicks in widget pixels, hence the
        // division at the end. With a viewport 800 wide, centre x 0.5, scale 400 and ratio 2, a
        // point at x = 1 is at device pixel 600 and widget pixel 300.
        const double ratio = window->view()->devicePixelRatioF();
        const double x = viewer.viewportWidth / 2.0 + (p.x - viewer.viewCentre.x) * viewer.scale;
        // Widget y grows downwards and model y upwards, so the offset is subtracted. The z
        // coordinate plays no part, which holds only while the view is unrotated.
        const double y = viewer.viewportHeight / 2.0 - (p.y - viewer.viewCentre.y) * viewer.scale;
        return QPoint(static_cast<int>(std::lround(x / ratio)),
                      static_cast<int>(std::lround(y / ratio)));
    }
    void loadAndFit(const std::string& path) {
        drop(path);
        // Loading leaves the camera where it was, so the fit has to come after the drop.
        window->runCommand(Command::FitWholeObject);
        settle();
    }
    int paints = 0;
};

TEST_F(ViewGui, RightClickOnAVertexOfAFlatModelReportsThePoint) {
    loadAndFit(kData + "/plane.obj");
    ASSERT_GT(viewer.viewportWidth, 0) << "no OpenGL context";
    const QPoint at = widgetPointOf(viewer.doc.model1.positions[2]);
    QTest::mouseClick(window->view(), Qt::RightButton, {}, at);
    const std::string line = "*sel Point: 2 (1.000000, 1.000000, 0.000000)\r\n";
    // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
    // substr would throw. The load report stands before the line, so just the tail is compared.
    ASSERT_GE(shell.infoText.size(), line.size());
    EXPECT_EQ(shell.infoText.substr(shell.infoText.size() - line.size()), line);
    EXPECT_EQ(text("pointNumberEdit"), "2");
}

TEST_F(ViewGui, TheViewportIsInDevicePixels) {
    loadAndFit(kData + "/plane.obj");
    ViewWidget* view = window->view();
    const double ratio = view->devicePixelRatioF();
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
        EXPECT_DOUBLE_EQ(ratio, 2.0); // the high-DPI run
    }
    EXPECT_EQ(viewer.viewportWidth, std::lround(view->width() * ratio));
    EXPECT_EQ(viewer.viewportHeight, std::lround(view->height() * ratio));
    // The product is rounded down, not to nearest: (10.5, 20.0) becomes (21, 40) at ratio 2 and
    // (10, 20) at ratio 1.
    EXPECT_EQ(view->devicePoint(QPointF(10.5, 20.0)),
              makeViewPoint(static_cast<int>(std::floor(10.5 * ratio)),
                            static_cast<int>(std::floor(20.0 * ratio))));
}

TEST_F(ViewGui, RightClickOnNothingRepeatsTheSelection) {
    loadAndFit(kData + "/plane.obj");
    const size_t before = shell.infoText.size();
    QTest::mouseClick(window->view(), Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_EQ(shell.infoText.size(), before); // nothing selected yet: no line
    QTest::mouseClick(window->view(), Qt::RightButton, {},
                      widgetPointOf(viewer.doc.model1.positions[1]));
    const std::string line = "*sel Point: 1 (1.000000, 0.000000, 0.000000)\r\n";
    // The click on the vertex wrote the line once; this miss writes it again because vertex 1 is
    // still selected.
    QTest::mouseClick(window->view(), Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_EQ(shell.infoText.substr(shell.infoText.size() - 2 * line.size()), line + line);
}

TEST_F(ViewGui, TheWindowDrawsTheModel) {
    loadAndFit(kExamples + "/head.obj");
    QImage image = window->view()->grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    // Pixel (1, 1) serves as the background colour, so the fitted model must leave that corner
    // free.
    const QRgb background = image.pixel(1, 1);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                ++drawn;
    // A twentieth of the image is the least that counts as drawn: 24000 pixels at 800 x 600. Below
    // that the picture is saved before the expectation fails, so there is something to look at.
    if (drawn < image.width() * image.height() / 20)
        image.save(QString::fromStdString(std::string(KALVEX_BINARY_DIR) + "/tests/view_shot.png"));
    EXPECT_GT(drawn, image.width() * image.height() / 20);
    EXPECT_FALSE(find<QLabel>("frameTimeLabel")->text().isEmpty());
}

TEST_F(ViewGui, LeftClickTakesTheFocusOthersDoNot) {
    loadAndFit(kData + "/plane.obj");
    auto* edit = find<QLineEdit>("weightEdit");
    // Without a window manager the window may never be active: ask for the window's focus widget.
    edit->setFocus();
    ASSERT_EQ(window->focusWidget(), edit);
    QTest::mouseClick(window->view(), Qt::MiddleButton, {}, QPoint(5, 5));
    QTest::mouseClick(window->view(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(window->focusWidget(), edit);
    QTest::mouseClick(window->view(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window->focusWidget(), window->view());
    EXPECT_EQ(viewer.dragMode, DragMode::None);
}

TEST_F(ViewGui, DragsRotateAndPanAndEitherReleaseEnds) {
    loadAndFit(kData + "/plane.obj");
    ViewWidget* view = window->view();
    // Elements 0, 5 and 10 are diagonal entries of a 4x4 matrix, the same in row-major and
    // column-major order. Starting from no rotation, turning about whichever axis changes at least
    // one of them.
    const float before[3] = {viewer.rotation[0], viewer.rotation[5], viewer.rotation[10]};
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(viewer.dragMode, DragMode::Rotate);
    QTest::mouseMove(view, QPoint(140, 120));
    // The left button is still down here; the later press takes over the drag mode.
    QTest::mousePress(view, Qt::MiddleButton, {}, QPoint(140, 120));
    EXPECT_EQ(viewer.dragMode, DragMode::Pan);
    // Ends the pan although the middle button is still held, so the release after it finds no drag
    // to end.
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(140, 120));
    EXPECT_EQ(viewer.dragMode, DragMode::None);
    QTest::mouseRelease(view, Qt::MiddleButton, {}, QPoint(140, 120));
    EXPECT_FALSE(before[0] == viewer.rotation[0] && before[1] == viewer.rotation[5] &&
                 before[2] == viewer.rotation[10]);
}

TEST_F(ViewGui, PlainMovesDoNotRepaint) {
    loadAndFit(kData + "/plane.obj");
    ViewWidget* view = window->view();
    int frames = 0;
    view->onFrameTime = [&](const std::string&) {
        ++frames;
    };
    // Lets paints left over from the load arrive before the counter is set back to zero.
    settle();
    frames = 0;
    const Vector3 centre = viewer.viewCentre;
    for (int i = 0; i < 5; ++i)
        QTest::mouseMove(view, QPoint(50 + 10 * i, 60 + 5 * i));
    settle();
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(viewer.viewCentre, centre);
    // The same settling delivers a repaint that was asked for.
    view->update();
    settle();
    EXPECT_EQ(frames, 1);
}

TEST_F(ViewGui, WheelZoomsIn) {
    loadAndFit(kData + "/plane.obj");
    const float before = viewer.scale;
    // The view leaves the wheel to the main window, which takes it at a point inside the view.
    const QPointF at = window->view()->mapTo(window.get(), QPointF(50, 50));
    // An angle delta of 120 is one wheel notch, which multiplies the scale by 2 to the power 0.08,
    // about 1.057.
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.get(), &wheel);
    EXPECT_NEAR(viewer.scale / before, std::pow(2.0, 0.08), 1e-4);
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

void sendWheel(QWidget* window, QWidget* view, QPoint angle, Qt::KeyboardModifiers modifiers) {
    const QPointF at = view->mapTo(window, QPointF(50, 50));
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &wheel);
}

TEST_F(ViewGui, AltDoesNotChangeTheWheelAndASidewaysWheelDoesNothing) {
    loadAndFit(kData + "/plane.obj");
    const float before = viewer.scale;
    // With Alt held, Qt can report a vertical notch in x instead of y; it must still zoom by one
    // notch.
    sendWheel(window.get(), window->view(), QPoint(120, 0), Qt::AltModifier); // Qt's Alt form
    EXPECT_NEAR(viewer.scale / before, std::pow(2.0, 0.08), 1e-4);

    const float zoomed = viewer.scale;
    // A rotate drag is kept open so that the ignored wheel events can be seen to leave both scale
    // and drag alone.
    QTest::mousePress(window->view(), Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_EQ(viewer.dragMode, DragMode::Rotate);
    sendWheel(window.get(), window->view(), QPoint(120, 0), Qt::NoModifier);
    sendWheel(window.get(), window->view(), QPoint(0, 0), Qt::NoModifier);
    EXPECT_EQ(viewer.scale, zoomed);
    EXPECT_EQ(viewer.dragMode, DragMode::Rotate); // the rotate drag goes on
    QTest::mouseRelease(window->view(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(viewer.dragMode, DragMode::None);
}

} // namespace
} // namespace kalvex
