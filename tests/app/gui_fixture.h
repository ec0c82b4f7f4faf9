#pragma once
// One real main window per test, with recorded message boxes, and helpers to find its widgets by
// objectName and to load files the way the window's own commands do.

#include "app/control_panel.h"
#include "app/main_window.h"
#include "app/view_widget.h"
#include "shell/chosen_files.h"
#include "support/recorders.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace kalvex {

// Runs `action` on the next modal window once it is up (polling, as it opens inside a nested
// loop); the action must close it. The watch gives up after five seconds and ends with `owner`,
// so it cannot reach into the next test.
inline void whenModal(QObject* owner, std::function<void(QWidget*)> action) {
    auto* timer = new QTimer(owner);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, action] {
        QWidget* modal = QApplication::activeModalWidget();
        // A window an earlier watch took may still be up while its action waits for it.
        if (modal && modal->isVisible() && !modal->property("kalvexTestTaken").toBool()) {
            modal->setProperty("kalvexTestTaken", true);
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        if (++*waited > 100) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(50);
}

// Delivers every event already posted, repaints among them, without waiting for time to pass:
// what is still undone afterwards was never asked for.
inline void settle() {
    for (int round = 0; round < 3; ++round) { // a delivered event may post the next one
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Opens a menu the way the user does, so that it refreshes its marks and greying, and closes it.
inline void openAndClose(QMenu* menu) {
    menu->popup(QPoint(0, 0));
    EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    menu->hide();
}

// Types `path` into a file dialog's name field and presses Return; returns the file the dialog
// accepted (empty when it accepted none). The dialog lists its folder on another thread and then
// may select the file it proposed, which takes precedence over the typed name: until the dialog's
// own answer (selectedFiles) is exactly the typed file, that selection is cleared and the name
// typed again. Return follows in the same turn, before another event can change the answer.
inline QString typeFileName(QWidget* modal, const std::string& path) {
    auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!name || !dialog)
        return {};
    const QString text = QString::fromStdString(path);
    const QString wanted = QFileInfo(text).absoluteFilePath();
    auto* list = modal->findChild<QAbstractItemView*>("listView");
    const bool held = QTest::qWaitFor(
        [&] {
            if (dialog->selectedFiles() == QStringList{wanted})
                return true;
            if (list && list->selectionModel())
                list->selectionModel()->clear();
            name->setText(text);
            return false;
        },
        4000); // within the five seconds that a watch for the next dialog waits
    EXPECT_TRUE(held) << path << ": the dialog holds "
                      << dialog->selectedFiles().join(", ").toStdString();
    QString accepted;
    const auto watch = QObject::connect(dialog, &QFileDialog::fileSelected,
                                        [&](const QString& file) { accepted = file; });
    QTest::keyClick(name, Qt::Key_Return);
    QObject::disconnect(watch);
    return accepted;
}

inline const std::string kData = KALVEX_TEST_DATA;
inline const std::string kExamples = KALVEX_EXAMPLES;
// What loading data/plane.obj adds to the information log.
inline const std::string kPlaneReport =
    "*** Load OBJ File ***\r\n<plane.obj>\r\n Vertex: 4\r\n UV    : 0\r\n Face  : 1\r\n"
    "Group: 1\r\n  : plane\r\nMaterial: 1\r\n  : (NoName)\r\n\r\n";

class GuiTest : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>(viewer, shell, &messages);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { window.reset(); }

    template <class Widget> Widget* find(const char* name) {
        auto* widget = window->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QAction* command(int id) { return find<QAction>(("command" + std::to_string(id)).c_str()); }
    QAction* command(Command id) { return command(static_cast<int>(id)); }
    void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    void type(const char* name, const char* text) {
        auto* edit = find<QLineEdit>(name);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    std::string text(const char* name) {
        if (auto* edit = window->findChild<QLineEdit*>(QLatin1String(name)))
            return edit->text().toStdString();
        return find<QLabel>(name)->text().toStdString();
    }
    bool enabled(const char* name) { return find<QWidget>(name)->isEnabled(); }
    std::string paneText() { return find<QPlainTextEdit>("infoEdit")->toPlainText().toStdString(); }
    // As a drop of one file does: the command, then the panel refresh.
    void drop(const std::string& path) { window->dropPaths({path}); }
    void loadPair() {
        window->openStartupFiles({kExamples + "/head.obj", kExamples + "/head_smile.obj"});
    }

    CViewer viewer;
    ShellState shell;
    RecordingMessages messages;
    std::unique_ptr<MainWindow> window;
};

} // namespace kalvex
