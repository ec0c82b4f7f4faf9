// What a new user meets in the first hour with the real window: clicks that must act the first
// time, drops, names, undo wherever the focus is, typed numbers, the log's feedback, the list's
// keys, a window that grows, hints and long steps on large meshes.
#include "app/display_text.h"
#include "app/file_dialogs.h"
#include "app/main_menu.h"
#include "gui_fixture.h"
#include "morph/application.h"
#include "shell/list_edits.h"
#include "shell/panel_actions.h"

#include <QDialogButtonBox>
#include <QProgressDialog>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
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
    const auto plain = window->panel()->application;
    for (const char* name : {"byPositionCheck", "deleteButton"}) {
        window->panel()->application = plain; // the slow one waits for this round's release only
        list->setFocus();
        auto* button = find<QAbstractButton>(name);
        std::atomic<bool> released{false};
        int steps = 0;
        window->panel()->application = [&](WindowDocument& doc, ViewRefresh& view, float weight) {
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
            return applyWeight(doc, view, weight);
        };
        pressThroughWindow(button);
        EXPECT_TRUE(released) << name;
        EXPECT_GE(steps, 1) << name; // the focus left the list
        settle();
        if (std::string(name) == "byPositionCheck") {
            EXPECT_TRUE(find<QCheckBox>(name)->isChecked());
            ASSERT_EQ(viewer.doc.MTList.size(), 1u);
            EXPECT_TRUE(viewer.doc.MTList[0].byPosition);
        } else {
            EXPECT_TRUE(viewer.doc.MTList.empty());
        }
        window->panel()->application = plain;
    }
}

// Keys wait as clicks do: a shortcut pressed while a step computes acts once it is done, and a
// key the focused edit takes goes to the edit.
TEST_F(FirstHour, KeysPressedWhileAStepComputesActAfterIt) {
    loadPair();
    click("createButton");
    auto* distance = find<QLineEdit>("distanceEdit");
    distance->setFocus();
    distance->selectAll();
    std::atomic<bool> pressed{false};
    RecordingView view;
    window->stepRunner().run(
        QStringLiteral("..."),
        [&](ViewRefresh&) {
            QMetaObject::invokeMethod(
                window.get(),
                [&] {
                    QTest::keyClick(window->windowHandle(), Qt::Key_D, Qt::ControlModifier);
                    QTest::keyClick(window->windowHandle(), Qt::Key_5);
                    pressed = true;
                },
                Qt::QueuedConnection);
            waitFor(pressed);
        },
        view);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(viewer.doc.MTList.size(), 1u); // not yet
    settle();
    EXPECT_EQ(viewer.doc.MTList.size(), 2u);
    EXPECT_EQ(distance->text().toStdString(), "5");
}

TEST_F(FirstHour, BlankNamesAreRefusedInTheDialog) {
    loadPair();
    click("createButton");
    bool okWhileBlank = true, stayedOpen = false;
    whenModal(window.get(), [&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("  "));
        okWhileBlank = ok->isEnabled();
        QTest::keyClick(edit, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        QTest::keyClicks(edit, QStringLiteral("x"));
        EXPECT_TRUE(ok->isEnabled());
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    window->runCommand(Command::RenameMT);
    EXPECT_FALSE(okWhileBlank);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(viewer.doc.MTList[0].name, "head_smile");
    // Below the dialog too: no record takes an empty or blank name.
    for (const char* name : {"", " ", "\t "})
        EXPECT_FALSE(renameSelectedMT(window->fileContext(), name)) << "[" << name << "]";
    EXPECT_EQ(viewer.doc.MTList[0].name, "head_smile");
    EXPECT_TRUE(renameSelectedMT(window->fileContext(), " smile "));
}

// Deleting the only record with "MT削除" leaves the focus in the panel; Ctrl+Z brings the record
// back from wherever it is, and an edit keeps the keys only for its own unapplied typing.
TEST_F(FirstHour, UndoAndRedoOfTheListActWhereverTheFocusIs) {
    loadPair();
    click("createButton");
    auto* remove = find<QPushButton>("deleteButton");
    remove->setFocus();
    QTest::keyClick(remove, Qt::Key_Space);
    ASSERT_TRUE(viewer.doc.MTList.empty());
    EXPECT_TRUE(find<QListWidget>("mtListBox")->hasFocus());
    for (const char* name : {"distanceEdit", "weightEdit", "pointNumberEdit"}) {
        auto* edit = find<QLineEdit>(name);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(viewer.doc.MTList.size(), 1u) << name;
        QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(viewer.doc.MTList.empty()) << name;
    }
    auto* log = find<QPlainTextEdit>("infoEdit");
    log->setFocus();
    QTest::keyClick(log, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(viewer.doc.MTList.size(), 1u);
    // Typing not yet applied: Ctrl+Z takes it back in the edit, the list stays.
    auto* weight = find<QLineEdit>("weightEdit");
    weight->setFocus();
    weight->selectAll();
    QTest::keyClicks(weight, QStringLiteral("0.7"));
    QTest::keyClick(weight, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(weight->text().toStdString(), "0.7");
    EXPECT_EQ(viewer.doc.MTList.size(), 1u);
    QTest::keyClicks(weight, QStringLiteral("1"));
    QTest::keyClick(weight, Qt::Key_Return); // applied: the keys are the list's again
    QTest::keyClick(weight, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(viewer.doc.MTList.empty());
}

TEST_F(FirstHour, TheWeightEditAppliesOnEnterAndRefusesWhatIsNoNumber) {
    loadPair();
    click("createButton");
    auto* weight = find<QLineEdit>("weightEdit");
    weight->setFocus();
    weight->selectAll();
    QTest::keyClicks(weight, QStringLiteral("0.57"));
    QTest::keyClick(weight, Qt::Key_Return);
    EXPECT_FLOAT_EQ(viewer.doc.MTList[0].weight, 0.57f);
    EXPECT_EQ(find<QSlider>("weightTrackbar")->value(), 11);
    const std::vector<Vector3> shape = viewer.doc.model2.positions;
    for (const char* typed : {"abc", "", "inf", "nan", "1e39"}) {
        viewer.doc.currentSlot = Slot::Model1;
        type("weightEdit", typed);
        if (std::string(typed).empty())
            find<QLineEdit>("weightEdit")->clear();
        const size_t before = shell.infoText.size();
        click("applyButton");
        EXPECT_EQ(shell.infoText.substr(before), "MT値に数値ではない \"" + std::string(typed) +
                                                     "\" が入力されたため、使いませんでした。\r\n")
            << typed;
        EXPECT_FLOAT_EQ(viewer.doc.MTList[0].weight, 0.57f) << typed;
        EXPECT_EQ(viewer.doc.currentSlot, Slot::Model1) << typed; // nothing done at all
        EXPECT_EQ(viewer.doc.model2.positions, shape) << typed;
        EXPECT_EQ(find<QSlider>("weightTrackbar")->value(), 11) << typed;
    }
    type("weightEdit", "2x"); // the number at the front counts
    click("applyButton");
    EXPECT_FLOAT_EQ(viewer.doc.MTList[0].weight, 2.0f);
}

TEST_F(FirstHour, TheDistanceEditRefusesWhatIsNoNumber) {
    auto* distance = find<QLineEdit>("distanceEdit");
    distance->setFocus();
    type("distanceEdit", "0.001");
    EXPECT_FLOAT_EQ(viewer.doc.distanceFactor, 0.001f);
    for (const char* typed : {"abc", "inf", ""}) {
        distance->selectAll();
        QTest::keyClicks(distance, QString::fromUtf8(typed));
        if (std::string(typed).empty())
            distance->clear();
        EXPECT_FLOAT_EQ(viewer.doc.distanceFactor, 0.001f) << typed;
        const size_t before = shell.infoText.size();
        QTest::keyClick(distance, Qt::Key_Return);
        EXPECT_EQ(shell.infoText.substr(before), "距離に数値ではない \"" + std::string(typed) +
                                                     "\" が入力されたため、使いませんでした。\r\n")
            << typed;
    }
    type("distanceEdit", "-1"); // a negative factor is ignored, as before
    EXPECT_FLOAT_EQ(viewer.doc.distanceFactor, 0.001f);
}

TEST_F(FirstHour, TheListsKeysAreOnTheMenuAndDeleteActsInTheList) {
    const std::pair<Command, const char*> keys[] = {
        {Command::RenameMT, "F2"}, {Command::DuplicateMT, "Ctrl+D"}, {Command::DeleteMT, "Del"}};
    for (const auto& [id, key] : keys)
        EXPECT_EQ(command(id)->shortcut().toString(QKeySequence::PortableText).toStdString(), key);
    loadPair();
    click("createButton");
    auto* list = find<QListWidget>("mtListBox");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(viewer.doc.MTList.size(), 2u);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(viewer.doc.selectedMT, 1);
    auto* distance = find<QLineEdit>("distanceEdit");
    distance->setFocus();
    QTest::keyClick(distance, Qt::Key_Delete); // the edit's own key
    EXPECT_EQ(viewer.doc.MTList.size(), 2u);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(viewer.doc.MTList.size(), 1u);
    EXPECT_EQ(list->count(), 1);
    EXPECT_NE(shell.infoText.find("MTを削除しました: head_smile 2\r\n"), std::string::npos);
    std::string asked;
    whenModal(window.get(), [&](QWidget* dialog) {
        asked = dialog->findChild<QLineEdit*>()->text().toStdString();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_EQ(asked, "head_smile");
}

// Saves, exports, deletions and failed opens say what they did in the log, and undoing back to
// the list a file holds leaves nothing to ask about.
TEST_F(FirstHour, TheLogTellsWhatWasSavedAndUndoKnowsTheSavedList) {
    loadPair();
    click("createButton");
    QTemporaryDir dir;
    const std::string folder = pathBytes(dir.path());
    const std::pair<FileDialogKind, std::string> saves[] = {
        {FileDialogKind::SaveObj, "OBJファイルを保存しました: " + folder + "/a.obj"},
        {FileDialogKind::SaveMt, "MTファイルを保存しました: " + folder + "/a.omt"},
        {FileDialogKind::SaveMt, "MTリストを保存しました: " + folder + "/a.lmt"},
        {FileDialogKind::ExportGltf, "glTFファイルを書き出しました: " + folder + "/a.gltf"},
    };
    for (const auto& [kind, line] : saves) {
        const std::string path = line.substr(line.find(": ") + 2);
        whenModal(window.get(), [&](QWidget* modal) { typeFileName(modal, path); });
        const size_t before = shell.infoText.size();
        window->runCommand(kind == FileDialogKind::SaveObj  ? Command::SaveObj
                           : kind == FileDialogKind::SaveMt ? Command::SaveMt
                                                            : Command::ExportGltf);
        EXPECT_EQ(shell.infoText.substr(before), line + "\r\n");
        EXPECT_NE(paneText().find(displayLog(line).toStdString()), std::string::npos) << line;
    }
    EXPECT_FALSE(viewer.doc.listSession.modified()); // a.lmt holds the list
    window->runCommand(Command::DuplicateMT);
    EXPECT_TRUE(viewer.doc.listSession.modified());
    window->runCommand(Command::UndoList);
    EXPECT_FALSE(viewer.doc.listSession.modified());
    window->runCommand(Command::RedoList);
    EXPECT_TRUE(viewer.doc.listSession.modified());
    window->runCommand(Command::UndoList);
    window->runCommand(Command::Exit);
    EXPECT_TRUE(messages.asked.empty()); // quits without the question
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FirstHour, AFailedOpenIsLoggedAsWellAsBoxed) {
    const std::string missing = kData + "/missing.omt";
    drop(missing);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "File Open Error");
    const std::string line = "ファイルを読み込めませんでした: " + messages.shown[0].detail + "\r\n";
    EXPECT_EQ(shell.infoText.substr(0, line.size()), line);
    EXPECT_NE(paneText().find(displayLog(line).toStdString()), std::string::npos);
}

// Every control at its own place by default; taller, the list and the pane take the height.
TEST_F(FirstHour, TheListAndThePaneGrowWithTheWindow) {
    const std::pair<const char*, QRect> places[] = {
        {"mtGroup", {5, 93, 180, 225}},         {"mtListBox", {15, 188, 160, 60}},
        {"byPositionCheck", {30, 253, 80, 20}}, {"deleteButton", {125, 253, 50, 20}},
        {"distanceEdit", {60, 273, 60, 20}},    {"selectedOnlyCheck", {15, 293, 120, 20}},
        {"pointGroup", {5, 319, 180, 45}},      {"nextPointButton", {150, 334, 25, 20}},
        {"infoEdit", {10, 379, 180, 200}},      {"weightTrackbar", {10, 151, 170, 30}}};
    auto atDefault = [&] {
        for (const auto& [name, place] : places)
            EXPECT_EQ(find<QWidget>(name)->geometry(), place) << name;
    };
    auto* panel = find<QWidget>("panelWindow");
    auto* pane = find<QWidget>("infoEdit");
    auto* list = find<QWidget>("mtListBox");
    window->resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
    settle();
    atDefault();
    window->resize(MainWindow::kDefaultWidth + 400, MainWindow::kDefaultHeight + 300);
    settle();
    EXPECT_EQ(panel->width(), 200);
    EXPECT_EQ(list->geometry(), QRect(15, 188, 160, 60 + 120));
    EXPECT_EQ(find<QWidget>("deleteButton")->geometry(), QRect(125, 253 + 120, 50, 20));
    EXPECT_EQ(find<QWidget>("mtGroup")->geometry(), QRect(5, 93, 180, 225 + 120));
    EXPECT_EQ(pane->geometry().topLeft(), QPoint(10, 379 + 120));
    // The pane reaches down to the panel's bottom: no empty space below it.
    const int below = pane->parentWidget()->height() - (pane->geometry().bottom() + 1);
    EXPECT_GE(below, 0);
    EXPECT_LE(below, 10);
    window->resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
    settle();
    atDefault();
}

TEST_F(FirstHour, AnotherVertexOrderGetsAHint) {
    const std::string pairHint = "頂点の順番が違うようです。順番の違うモデルには";
    const std::string recordHint = "\"位置で適用\" にチェックを入れてください。";
    loadPair(); // the same order: no hint
    click("createButton");
    EXPECT_EQ(shell.infoText.find(pairHint), std::string::npos);
    click("applyButton");
    EXPECT_EQ(shell.infoText.find(recordHint), std::string::npos);
    // The smile on the shuffled head, by index: spikes, and the hint once.
    viewer.doc.currentSlot = Slot::Model1;
    drop(kExamples + "/head_shuffled.obj");
    find<QListWidget>("mtListBox")->setCurrentRow(0);
    type("weightEdit", "1");
    click("applyButton");
    const size_t hinted = shell.infoText.find(recordHint);
    ASSERT_NE(hinted, std::string::npos) << shell.infoText;
    EXPECT_NE(shell.infoText.find("\"head_smile\" の元の頂点位置"), std::string::npos);
    click("byPositionCheck"); // the way: by position it fits, no hint
    EXPECT_EQ(shell.infoText.find(recordHint, hinted + 1), std::string::npos);
    // Creation from the head and its shuffled copy moves nearly every vertex in the same bounds.
    viewer.doc.currentSlot = Slot::Model1;
    drop(kExamples + "/head.obj");
    viewer.doc.currentSlot = Slot::Model2;
    drop(kExamples + "/head_shuffled.obj");
    click("createButton");
    EXPECT_NE(shell.infoText.find(pairHint), std::string::npos) << shell.infoText;
}

// Where the thumb of the trackbar is, in the window.
QPoint thumbInWindow(QSlider* trackbar) {
    QStyleOptionSlider option;
    option.initFrom(trackbar);
    option.orientation = trackbar->orientation();
    option.minimum = trackbar->minimum();
    option.maximum = trackbar->maximum();
    option.sliderPosition = option.sliderValue = trackbar->value();
    const QRect thumb = trackbar->style()->subControlRect(QStyle::CC_Slider, &option,
                                                          QStyle::SC_SliderHandle, trackbar);
    return trackbar->mapTo(trackbar->window(), thumb.center());
}

// A drag through the window, as the mouse gives it: while a step computes, the thumb and "MT値"
// follow the mouse at once, and the latest position is applied after it.
TEST_F(FirstHour, TheTrackbarFollowsTheMouseWhileAStepComputes) {
    loadPair();
    click("createButton");
    auto* trackbar = find<QSlider>("weightTrackbar");
    QWindow* surface = window->windowHandle();
    QPoint at = thumbInWindow(trackbar);
    const int stepWidth = trackbar->width() / 24;
    std::vector<float> applied;
    std::atomic<bool> moved{false};
    int shownPosition = -1;
    std::string shownWeight;
    const auto plain = window->panel()->application;
    window->panel()->application = [&](WindowDocument& doc, ViewRefresh& view, float weight) {
        applied.push_back(weight);
        if (applied.size() == 1) {
            QMetaObject::invokeMethod(
                trackbar,
                [&] {
                    for (int i = 0; i < 6; ++i) {
                        at += QPoint(stepWidth, 0);
                        QTest::mouseMove(surface, at);
                    }
                    shownPosition = trackbar->value();
                    shownWeight = text("weightEdit");
                    moved = true;
                },
                Qt::QueuedConnection);
            waitFor(moved);
        }
        return applyWeight(doc, view, weight);
    };
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    at += QPoint(stepWidth, 0);
    QTest::mouseMove(surface, at); // the first step starts here
    ASSERT_TRUE(moved);
    EXPECT_GE(shownPosition, 5);
    EXPECT_EQ(shownWeight, weightText(weightForTrackbarPos(shownPosition)));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
    settle();
    ASSERT_GE(applied.size(), 2u);
    EXPECT_FLOAT_EQ(applied.back(), weightForTrackbarPos(trackbar->value()));
    EXPECT_FLOAT_EQ(viewer.doc.MTList[0].weight, weightForTrackbarPos(trackbar->value()));
    window->panel()->application = plain; // it refers to this test's locals
}

// On a view that paints for seconds the view keeps its picture while the thumb moves and shows
// the latest weight once it is let go; a step's redraw there keeps the progress dialog up.
TEST_F(FirstHour, ASlowViewPaintsAfterTheDragAndUnderTheProgressDialog) {
    loadPair();
    click("createButton");
    settle();
    window->panel()->viewIsSlow = [] {
        return true;
    };
    int paints = 0;
    auto frameTime = window->view()->onFrameTime;
    window->view()->onFrameTime = [&](const std::string& line) {
        ++paints;
        frameTime(line);
    };
    auto* trackbar = find<QSlider>("weightTrackbar");
    QWindow* surface = window->windowHandle();
    QPoint at = thumbInWindow(trackbar);
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    for (int i = 0; i < 4; ++i) {
        at += QPoint(trackbar->width() / 24, 0);
        QTest::mouseMove(surface, at);
        settle();
        QTest::qWait(20);
    }
    EXPECT_GE(trackbar->value(), 3);
    EXPECT_EQ(paints, 0);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }));
    EXPECT_FLOAT_EQ(viewer.doc.MTList[0].weight, weightForTrackbarPos(trackbar->value()));

    // Keys in quick succession: each applied, shown once they rest.
    const int paintsAfterDrag = paints;
    trackbar->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(trackbar, Qt::Key_Right);
    settle();
    EXPECT_EQ(paints, paintsAfterDrag);
    EXPECT_FLOAT_EQ(viewer.doc.MTList[0].weight, weightForTrackbarPos(trackbar->value()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > paintsAfterDrag; }, 2000));
    EXPECT_EQ(paints, paintsAfterDrag + 1);

    StepRunner& runner = window->stepRunner();
    runner.slowRedraw = [] {
        return true;
    };
    bool dialogUp = false;
    auto redrawNow = runner.redrawNow;
    runner.redrawNow = [&] {
        auto* dialog = window->findChild<QProgressDialog*>("stepProgress");
        dialogUp = dialog && dialog->isVisible();
        redrawNow();
    };
    click("byPositionCheck"); // a step with a redraw
    EXPECT_TRUE(dialogUp);
    EXPECT_EQ(window->findChild<QProgressDialog*>("stepProgress"), nullptr);
    runner.redrawNow = redrawNow; // both refer to this test's locals
    window->view()->onFrameTime = frameTime;
}

// While a step computes (or the thumb is dragged on a slow view) the view keeps the picture it
// last drew; it must not turn black meanwhile.
TEST_F(FirstHour, AHeldViewKeepsItsPicture) {
    loadPair();
    window->runCommand(Command::FitWholeObject);
    settle();
    ViewWidget* view = window->view();
    auto litSamples = [&] {
        const QImage image = window->grab().toImage();
        const QRect area(view->mapTo(window.get(), QPoint(0, 0)), view->size());
        int lit = 0;
        for (int y = area.top(); y < area.bottom(); y += 4)
            for (int x = area.left(); x < area.right(); x += 4)
                lit += qGray(image.pixel(x, y)) > 40 ? 1 : 0;
        return lit;
    };
    const int drawn = litSamples();
    ASSERT_GT(drawn, 100); // the head
    view->setHeld(true);
    view->update();
    settle();
    EXPECT_EQ(litSamples(), drawn);
    view->setHeld(false);
}

TEST_F(FirstHour, TheTransfersFirstDialogAsksForTheTargetMesh) {
    loadPair();
    click("createButton");
    QTemporaryDir dir;
    shell.filePath = pathBytes(dir.path()) + "/smiles.lmt";
    ASSERT_TRUE(saveMorphTargetList(window->fileContext(), shell.filePath));
    std::string title, name = "unset";
    whenModal(window.get(), [&](QWidget* modal) {
        title = modal->windowTitle().toStdString();
        if (auto* edit = modal->findChild<QLineEdit*>("fileNameEdit"))
            name = edit->text().toStdString();
        qobject_cast<QDialog*>(modal)->reject();
    });
    window->runCommand(Command::TransferMT);
    EXPECT_EQ(title, "転送先のOBJファイルを開く");
    EXPECT_EQ(name, "");
}

} // namespace
} // namespace kalvex
