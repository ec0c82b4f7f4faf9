// What a new user meets in the first hour with the real window: clicks that must act the first
// time, drops, names, undo wherever the focus is, typed numbers, the log's feedback, the list's
// keys, a window that grows, hints and long steps on large meshes.
#include "app/display_text.h"
#include "app/main_menu.h"
#include "app/panel_actions.h"
#include "gui_fixture.h"
#include "morph/application.h"

#include <QWindow>
#include <atomic>
#include <chrono>
#include <thread>

namespace kalvex {
namespace {

// Focus moves only in the active window.
class FirstHour : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

// Waits on a worker thread (up to five seconds) until the window thread has set `flag`.
void waitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 5000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Where a widget's centre lies in its top-level window, for input that comes through the window
// as the window system's does.
QPoint inWindow(QWidget* widget) {
    return widget->mapTo(widget->window(), widget->rect().center());
}

void pressThroughWindow(QWidget* widget) {
    QTest::mousePress(widget->window()->windowHandle(), Qt::LeftButton, {}, inWindow(widget));
}

void releaseThroughWindow(QWidget* widget) {
    QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, {}, inWindow(widget));
}

// Leaving the list re-applies the record as a step; a button pressed to leave it is released
// while that step still runs. The release must reach the button once the step has ended.
TEST_F(FirstHour, TheClickThatLeavesTheListActs) {
    loadPair();
    click("createButton");
    auto* list = find<QListWidget>("mtListBox");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(list->hasFocus());
    for (const char* name : {"byPositionCheck", "deleteButton"}) {
        list->setFocus();
        auto* button = find<QAbstractButton>(name);
        std::atomic<bool> released{false};
        int steps = 0;
        window->panel()->application = [&](CViewer& viewer, ViewRefresh& view, float weight) {
            if (++steps == 1) {
                QMetaObject::invokeMethod(
                    button,
                    [&] {
                        releaseThroughWindow(button);
                        released = true;
                    },
                    Qt::QueuedConnection);
                waitFor(released); // the user lets go while it computes
            }
            return applyWeight(viewer, view, weight);
        };
        pressThroughWindow(button);
        EXPECT_TRUE(released) << name;
        EXPECT_GE(steps, 1) << name; // the focus left the list
        settle();
        if (std::string(name) == "byPositionCheck") {
            EXPECT_TRUE(find<QCheckBox>(name)->isChecked());
            ASSERT_EQ(viewer.MTList.size(), 1u);
            EXPECT_TRUE(viewer.MTList[0].byPosition);
        } else {
            EXPECT_TRUE(viewer.MTList.empty());
        }
    }
}

} // namespace
} // namespace kalvex
