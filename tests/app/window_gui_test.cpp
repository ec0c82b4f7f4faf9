/*
 * Drives the main window through its commands, menus, drops and dialogs, then checks the document,
 * the shell state and the widgets. A modal dialog blocks the command that opened it, so a test
 * arms a handler with whenModal first and starts the command afterwards; the handler records what
 * it sees and has to end the dialog before the command can return. The program's own messages are
 * recorded in messages.shown and messages.asked instead, with replies queued in messages.answers
 * beforehand.
 */
#include "app/display_text.h"
#include "app/file_dialogs.h"
#include "app/main_menu.h"
#include "app/view_widget.h"
#include "exchange/gltf_export.h"
#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "gui_fixture.h"
#include "morph/reports.h"
#include "shell/proposed_names.h"
#include "support/command_shell.h"
#include "support/scratch.h"
#include "view/picking.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace kalvex {
namespace {

using WindowGui = GuiTest;

// Delivers a drag-enter and then a drop to the middle of the target, as a real drag would.
// sendEvent returns after the event is handled, so the mime data on the stack outlives both
// events.
void sendDrop(QWidget* target, const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST_F(WindowGui, TitleAndLayoutFollowEveryResize) {
    EXPECT_EQ(window->windowTitle().toStdString(), "Kalvex");
    // The view starts at x = 206, after a margin of 3, the panel's 200 and a gap of 3, and leaves
    // 3 free on the right. That makes its width the client width less 209: a client 900 wide gives
    // a view 691 wide.
    for (QSize size : {QSize(900, 700), QSize(1200, 820), QSize(700, 640)}) {
        window->resize(size);
        QWidget* client = window->centralWidget();
        // The new size may reach the layout and the shell through later events, so both are
        // awaited before the exact geometry is compared.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return window->view()->width() == client->width() - 209 &&
                   shell.viewWidth == client->width() - 209;
        }));
        // Panel and view heights are reckoned from the central widget and the status bar together,
        // not from the central widget alone.
        const int clientHeight = client->height() + window->statusBar()->height();
        EXPECT_EQ(window->panel()->geometry(), QRect(3, 3, 200, clientHeight - 26));
        EXPECT_EQ(window->view()->geometry(),
                  QRect(206, 3, client->width() - 209, clientHeight - 26));
        EXPECT_EQ(shell.viewWidth, client->width() - 209);
        EXPECT_EQ(shell.panelHeight, clientHeight - 26);
    }
}

TEST_F(WindowGui, MenuMarksFollowTheState) {
    auto* viewMenu = find<QMenu>("viewMenu");
    // The marks are brought up to date when a menu opens, so one is opened before they are read.
    openAndClose(viewMenu);
    // Raw numbers are used here, so the test also fails if a command's id changes.
    for (int id : {32774, 32775, 32776, 32791, 32777, 32778, 32779, 32788, 32781})
        EXPECT_TRUE(command(id)->isChecked()) << id;
    for (int id : {32790, 32787, 32789, 32780, 32782})
        EXPECT_FALSE(command(id)->isChecked()) << id;

    // Triggering acts on the viewer at once, without opening a menu. Line picking starts switched
    // on, so one trigger turns it off, while normals go from off to on.
    command(Command::DrawNormals)->trigger();
    command(Command::ShadingFlat)->trigger();
    command(Command::PivotOrigin)->trigger();
    command(Command::PickLines)->trigger();
    EXPECT_TRUE(viewer.drawNormals);
    EXPECT_EQ(viewer.shadingMode, ShadingMode::Flat);
    EXPECT_EQ(viewer.pivotMode, PivotMode::Origin);
    EXPECT_FALSE(viewer.pickLines);
    viewer.drawPoints = false; // changed elsewhere: the next opening shows it
    openAndClose(find<QMenu>("drawMenu"));
    EXPECT_TRUE(command(32790)->isChecked());
    EXPECT_FALSE(command(32774)->isChecked());
    EXPECT_TRUE(command(32787)->isChecked());
    EXPECT_FALSE(command(32788)->isChecked());
    EXPECT_TRUE(command(32780)->isChecked());
    EXPECT_FALSE(command(32781)->isChecked());
    EXPECT_FALSE(command(32778)->isChecked());
}

TEST_F(WindowGui, SavingMorphTargetsIsGreyedUntilThereIsADisplacement) {
    auto* fileMenu = find<QMenu>("fileMenu");
    // Whether an item is enabled is worked out on opening, so the menu is opened again after each
    // change of the document below.
    openAndClose(fileMenu);
    EXPECT_FALSE(command(Command::SaveMt)->isEnabled());
    EXPECT_FALSE(command(Command::ExportGltf)->isEnabled());
    for (int id : {32770, 32786, 32784, 105})
        EXPECT_TRUE(command(id)->isEnabled()) << id;
    loadPair();
    click("createButton");
    // The record made by the button must carry a displacement, or the enabled items below would
    // prove nothing.
    ASSERT_FALSE(viewer.doc.MTList[0].deltas.empty());
    openAndClose(fileMenu);
    EXPECT_TRUE(command(Command::SaveMt)->isEnabled());
    EXPECT_TRUE(command(Command::ExportGltf)->isEnabled());
    // The record stays in the list with its deltas gone, which shows that the item depends on a
    // displacement and not on the length of the list.
    viewer.doc.MTList[0].deltas.clear();
    openAndClose(fileMenu);
    EXPECT_FALSE(command(Command::SaveMt)->isEnabled());
}

TEST_F(WindowGui, DroppingTwoFilesOnlyWarns) {
    // Each of these files loads when dropped alone, so the refusal comes from their number.
    // Nothing may be loaded from the pair, not even the first file.
    sendDrop(window.get(), {kData + "/plane.obj", kData + "/lift.omt"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "2つ以上のファイルをまとめて開くことはできません。");
    EXPECT_EQ(messages.shown[0].caption, "注意");
    EXPECT_EQ(messages.shown[0].owner, MessageOwner::MainWindow);
    EXPECT_TRUE(viewer.doc.model1.positions.empty());
    EXPECT_TRUE(viewer.doc.MTList.empty());
    EXPECT_TRUE(shell.infoText.empty());
}

TEST_F(WindowGui, DroppedFilesLoadByExtension) {
    sendDrop(window.get(), {kData + "/plane.obj"});
    EXPECT_EQ(viewer.doc.model1.positions.size(), 4u);
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test: the report has to open the text.
    EXPECT_EQ(shell.infoText.rfind("*** Load OBJ File ***", 0), 0u);
    sendDrop(window->view(), {kData + "/lift.omt"}); // onto the view: the window takes it
    ASSERT_EQ(viewer.doc.MTList.size(), 1u);
    EXPECT_EQ(find<QListWidget>("mtListBox")->count(), 1);
    EXPECT_EQ(shell.filePath, kData + "/lift.omt");
    EXPECT_TRUE(messages.shown.empty());
    // A dropped list replaces the list, after the question when the list has changes.
    QTemporaryDir dir;
    const std::string list = pathBytes(dir.path()) + "/lifts.lmt";
    find<QListWidget>("mtListBox")->setCurrentRow(0);
    // Brings the list to two records, which are then saved. The third, added after the save, gives
    // the list unsaved changes, so the drop has to ask.
    window->runCommand(Command::DuplicateMT);
    ASSERT_EQ(viewer.doc.MTList.size(), 2u);
    shell.filePath = list;
    ASSERT_TRUE(saveMorphTargetList(window->fileContext(), shell.filePath));
    window->runCommand(Command::DuplicateMT);
    ASSERT_EQ(viewer.doc.MTList.size(), 3u);
    // Answering No discards the third record. Ending with 2 records shows that the dropped list
    // replaced the old one; appending would have given 5.
    messages.answers = {Answer::No};
    sendDrop(window.get(), {list});
    ASSERT_EQ(messages.asked.size(), 1u);
    ASSERT_EQ(viewer.doc.MTList.size(), 2u);
    EXPECT_EQ(find<QListWidget>("mtListBox")->count(), 2);
    EXPECT_NE(shell.infoText.find("*** Load MTList ***\r\nNum MT: 2\r\n"), std::string::npos);
    // Another file is refused aloud.
    sendDrop(window.get(), {pathBytes(dir.path()) + "/notes.txt"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "未対応の拡張子のファイルです。");
    EXPECT_EQ(viewer.doc.MTList.size(), 2u);
}

TEST_F(WindowGui, SavingModelOneAfterApplyingGivesTheNotice) {
    // Sets the applied state directly, without making or applying a target. Model 1 is the current
    // slot, and saving it writes the mesh without the morph, which is what the notice says.
    viewer.doc.mtApplied = true;
    whenModal(window.get(), [](QWidget* dialog) { dialog->close(); }); // the save dialog: cancelled
    window->runCommand(Command::SaveObj);
    ASSERT_GE(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "MT適用されていない元オブジェクトの保存です。");
    EXPECT_EQ(messages.shown[0].caption, "注意");
    EXPECT_EQ(messages.shown[0].owner, MessageOwner::MainWindow);
}

TEST_F(WindowGui, AboutBoxClosesOnEscape) {
    std::string title, version;
    bool closed = false;
    // The handler has to be in place before the command runs, because the box holds up runCommand
    // until it closes. Escape is thus the one thing here that lets the test go on.
    whenModal(window.get(), [&](QWidget* dialog) {
        title = dialog->windowTitle().toStdString();
        if (auto* label = dialog->findChild<QLabel*>("aboutVersion"))
            version = label->text().toStdString();
        QTest::keyClick(dialog, Qt::Key_Escape);
        closed = true;
    });
    window->runCommand(Command::About);
    EXPECT_TRUE(closed);
    EXPECT_EQ(title, "バージョン情報");
    EXPECT_EQ(version, "Kalvex Version 0.6");
}

TEST_F(WindowGui, CommandLinePutsTheFirstTwoObjIntoTheTwoSlots) {
    loadPair();
    EXPECT_EQ(viewer.doc.model1.name, "head.obj");
    EXPECT_EQ(viewer.doc.model2.name, "head_smile.obj");
    EXPECT_EQ(viewer.doc.currentSlot, Slot::Model2);
    EXPECT_TRUE(find<QRadioButton>("model2Radio")->isChecked());
    EXPECT_TRUE(enabled("createButton"));
    // The two meshes have the same counts, groups and materials, so their reports differ in the
    // name alone. The shell's text ends its lines with \r\n, unlike the text that paneText returns
    // in later tests.
    auto headReport = [](const std::string& name) {
        return "*** Load OBJ File ***\r\n<" + name +
               ">\r\n Vertex: 2721\r\n UV    : 2955\r\n Face  : 2788\r\nGroup: 1\r\n  : "
               "(NoName)\r\n"
               "Material: 6\r\n  : skin\r\n  : lips\r\n  : mouth\r\n  : eyes\r\n  : iris\r\n"
               "  : pupil\r\n\r\n";
    };
    EXPECT_EQ(shell.infoText, headReport("head.obj") + headReport("head_smile.obj"));
}

TEST_F(WindowGui, FitReportsTheView) {
    drop(kData + "/plane.obj");
    window->runCommand(Command::FitWholeObject);
    // The expected text is built from the viewer's own values after the fit, so the test checks
    // the wording and the three decimals, not what the fit computes.
    char expected[128];
    std::snprintf(expected, sizeof expected, "Scale: %.3f\r\nCenter:(%.3f,%.3f,%.3f)\r\n\r\n",
                  static_cast<double>(viewer.scale), static_cast<double>(viewer.viewCentre.x),
                  static_cast<double>(viewer.viewCentre.y),
                  static_cast<double>(viewer.viewCentre.z));
    const std::string report = expected;
    EXPECT_EQ(shell.infoText.substr(shell.infoText.size() - report.size()), report);
    EXPECT_NE(viewer.scale, 10.0f);
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

TEST_F(WindowGui, LargeLoadsShowProgressUntilTheyEnd) {
    // A separate LoadProgress on the same window lets the test choose the threshold and step
    // through a load by hand, without reading a file into the document.
    LoadProgress progress(window.get());
    progress.threshold = 10; // bytes: plane.obj is larger
    progress.loadStarted(kData + "/plane.obj");
    auto* dialog = window->findChild<QProgressDialog*>("loadProgress");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_ShowWithoutActivating)); // the focus stays put
    EXPECT_EQ(dialog->maximum(), 100);                                // a fraction, not a busy bar
    // The fraction is shown on the 0 to 100 scale: 0.6 becomes 60.
    progress.loadProgress(0.6);
    EXPECT_EQ(dialog->value(), 60);
    progress.loadFinished();
    // No event loop runs between the call and this search, so the dialog has to be gone when
    // loadFinished returns; hiding it would not be enough.
    EXPECT_EQ(window->findChild<QProgressDialog*>("loadProgress"), nullptr);
    // 1 << 20 is 1048576 bytes, more than plane.obj has, so no dialog appears. loadFinished must
    // cope with a load that showed none.
    progress.threshold = 1 << 20;
    progress.loadStarted(kData + "/plane.obj");
    EXPECT_EQ(window->findChild<QProgressDialog*>("loadProgress"), nullptr);
    progress.loadFinished();
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

struct AboutKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Names go by position, so a key added to the instantiation below needs a name at the same index.
// GoogleTest accepts letters, digits and underscores in test names, which is why the keys are
// spelled out.
std::string aboutKeyName(const testing::TestParamInfo<AboutKey>& info) {
    static const char* const names[] = {"AltSlash", "AltQuestion", "AltShiftQuestion"};
    return names[info.index];
}

class AboutKeys : public GuiTest, public testing::WithParamInterface<AboutKey> {};

TEST_P(AboutKeys, OpenTheAboutBox) {
    window->activateWindow();
    // Keys reach only an active window. A desktop may refuse the activation; CI's X server,
    // which has no window manager to refuse it, must not.
    if (!QTest::qWaitForWindowActive(window.get(), 2000)) {
        if (std::getenv("CI"))
            FAIL() << "the window did not become active";
        GTEST_SKIP() << "the window cannot become active here";
    }
    std::string title;
    // The title does double duty: it stays empty until the box has opened, so the wait below can
    // use it as the signal.
    whenModal(window.get(), [&](QWidget* dialog) {
        title = dialog->windowTitle().toStdString();
        dialog->close();
    });
    QTest::keyClick(window.get(), GetParam().key, GetParam().modifiers);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !title.empty(); }));
    EXPECT_EQ(title, "バージョン情報");
}

// Checks the shortcuts without sending keys, so it also covers a desktop where the window cannot
// become active and the key tests are skipped.
TEST_F(WindowGui, AboutShortcutsAreWired) {
    QStringList keys;
    for (QShortcut* shortcut : window->findChildren<QShortcut*>())
        keys.push_back(shortcut->key().toString(QKeySequence::PortableText));
    // Sorting makes the comparison independent of the order in which the shortcuts were created.
    // By character code, "/" comes before "?" and "?" before "S".
    keys.sort();
    EXPECT_EQ(keys, QStringList({"Alt+/", "Alt+?", "Alt+Shift+?"}));
    std::string title;
    whenModal(window.get(), [&](QWidget* dialog) {
        title = dialog->windowTitle().toStdString();
        dialog->close();
    });
    // value(0) gives a null pointer for an empty list, which the assertion then reports. Whichever
    // shortcut comes first will do for the call.
    QShortcut* first = window->findChildren<QShortcut*>().value(0);
    ASSERT_NE(first, nullptr);
    // A direct emission runs the connected code before it returns, so the box has opened and
    // closed by the time the title is compared.
    Q_EMIT first->activated(); // as the shortcut map does on the key
    EXPECT_EQ(title, "バージョン情報");
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutKeys,
                         testing::Values(AboutKey{Qt::Key_Slash, Qt::AltModifier},
                                         AboutKey{Qt::Key_Question, Qt::AltModifier},
                                         AboutKey{Qt::Key_Question,
                                                  Qt::AltModifier | Qt::ShiftModifier}),
                         aboutKeyName);

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

// What one kind of file dialog must show. The suffix is both the dialog's default suffix and, for
// a save, the extension of the name it proposes.
struct DialogCase {
    FileDialogKind kind;
    const char* title;
    int filterCount;
    const char* suffix;
    bool save;
};

class FileDialogs : public GuiTest, public testing::WithParamInterface<DialogCase> {};

// Opens each kind of dialog with plane.obj as the last path, copies its settings out while it is
// up, and cancels it. The comparisons wait until chooseFile has returned, since the dialog may no
// longer exist then.
TEST_P(FileDialogs, StartWithTheLastPath) {
    shell.filePath = kData + "/plane.obj";
    std::string title, suffix, selected;
    QStringList filters;
    bool save = false, overwritePrompt = false;
    whenModal(window.get(), [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // A modal of another type is closed without being read, so the title stays empty and the
        // test fails instead of hanging.
        if (!dialog) {
            modal->close();
            return;
        }
        title = dialog->windowTitle().toStdString();
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix().toStdString();
        save = dialog->acceptMode() == QFileDialog::AcceptSave;
        overwritePrompt = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        if (!dialog->selectedFiles().isEmpty())
            selected = pathBytes(dialog->selectedFiles().first());
        // Rejecting makes chooseFile return false and must leave the shell's path as it was.
        dialog->reject();
    });
    EXPECT_FALSE(chooseFile(window.get(), GetParam().kind, shell,
                            proposedSavePath(GetParam().kind, viewer.doc, shell)));
    EXPECT_EQ(title, GetParam().title);
    EXPECT_EQ(filters.size(), GetParam().filterCount);
    EXPECT_EQ(suffix, GetParam().suffix);
    EXPECT_EQ(save, GetParam().save);
    EXPECT_TRUE(overwritePrompt);
    // Nothing loaded: a save proposes the last file's name with the dialog's own extension.
    const std::string expected =
        GetParam().save ? kData + "/plane." + GetParam().suffix : kData + "/plane.obj";
    EXPECT_EQ(selected, expected);
    EXPECT_EQ(shell.filePath, kData + "/plane.obj"); // cancelled: unchanged
}

// The suffix need not belong to the first filter: for OpenMt the list filter (*.lmt) comes first,
// yet the default suffix is omt.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileDialogs,
    testing::Values(DialogCase{FileDialogKind::OpenObj, "ファイルを開く", 2, "obj", false},
                    DialogCase{FileDialogKind::SaveObj, "ファイルを保存", 2, "obj", true},
                    DialogCase{FileDialogKind::OpenMt, "ファイルを開く", 3, "omt", false},
                    DialogCase{FileDialogKind::SaveMt, "ファイルを保存", 3, "omt", true},
                    DialogCase{FileDialogKind::ExportGltf, "ファイルを保存", 2, "gltf", true},
                    DialogCase{FileDialogKind::ImportScene, "ファイルを開く", 1, "gltf", false},
                    DialogCase{FileDialogKind::OpenTransferTarget, "転送先のOBJファイルを開く", 1,
                               "obj", false},
                    DialogCase{FileDialogKind::SaveTransferredList, "転送したMTリストを保存", 1,
                               "lmt", true},
                    DialogCase{FileDialogKind::OpenWrapTarget, "ファイルを開く", 1, "obj", false},
                    DialogCase{FileDialogKind::OpenLandmarks, "ファイルを開く", 2, "txt", false},
                    DialogCase{FileDialogKind::SaveFitted, "ファイルを保存", 1, "obj", true},
                    DialogCase{FileDialogKind::SaveLandmarks, "ファイルを保存", 2, "txt", true}));

TEST_F(WindowGui, DialogFiltersAreTheProgramsOwn) {
    QStringList filters;
    whenModal(window.get(), [&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal))
            filters = dialog->nameFilters();
        modal->close();
    });
    // The result is of no interest here, as the handler closes the dialog; the call is made to
    // have the filters read.
    chooseFile(window.get(), FileDialogKind::OpenMt, shell, shell.filePath);
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(filters[0].toStdString(), "LMTファイル (*.lmt)");
    EXPECT_EQ(filters[1].toStdString(), "MT ファイル (*.omt)");
    EXPECT_EQ(filters[2].toStdString(), "All Files (*.*)");
    whenModal(window.get(), [&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal))
            filters = dialog->nameFilters();
        modal->close();
    });
    chooseFile(window.get(), FileDialogKind::ExportGltf, shell, shell.filePath);
    EXPECT_EQ(filters, QStringList({"glTF (*.gltf)", QString::fromUtf8("glTF バイナリ (*.glb)")}));
}

// What the save dialogs propose after "MT作成": never the target mesh that was loaded last.
TEST_F(WindowGui, SaveDialogsProposeWhatIsSaved) {
    loadPair();
    click("createButton");
    ASSERT_EQ(shell.filePath, kExamples + "/head_smile.obj");
    std::string selected, filter;
    // Armed afresh before each save command below. It notes the proposed path and the filter that
    // is preselected, then closes the dialog so that no file is written.
    auto watch = [&] {
        whenModal(window.get(), [&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                // value(0) gives an empty string if the dialog proposes nothing, so the comparison
                // fails instead of reading a missing element.
                selected = pathBytes(dialog->selectedFiles().value(0));
                filter = dialog->selectedNameFilter().toStdString();
            }
            modal->close();
        });
    };
    watch();
    window->runCommand(Command::SaveObj);
    // The pair leaves Model2 as the current slot, and saving from there proposes a name of its
    // own, not head_smile.obj, which would overwrite the target mesh.
    EXPECT_EQ(selected, kExamples + "/MT_Applied.obj");
    watch();
    window->runCommand(Command::SaveMt);
    EXPECT_EQ(selected, kExamples + "/head_smile.omt");
    EXPECT_EQ(filter, "MT ファイル (*.omt)");
    // Once the list has a file name, the proposal changes from one record's .omt to that .lmt and
    // the preselected filter follows. The folder is still the one of the last path, as just a bare
    // name is given here.
    viewer.doc.listSession.saved("faces.lmt"); // as after a list load
    watch();
    window->runCommand(Command::SaveMt);
    EXPECT_EQ(selected, kExamples + "/faces.lmt");
    EXPECT_EQ(filter, "LMTファイル (*.lmt)");
    // With model 1 current, the proposal is the name model 1 was loaded under.
    viewer.doc.currentSlot = Slot::Model1;
    watch();
    window->runCommand(Command::SaveObj);
    EXPECT_EQ(selected, kExamples + "/head.obj");
    EXPECT_EQ(shell.filePath, kExamples + "/head_smile.obj"); // every dialog cancelled
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

TEST_F(WindowGui, OpenCommandLoadsTheChosenFileAndRefreshes) {
    shell.filePath = kData + "/plane.obj"; // the dialog starts with it as the name
    whenModal(window.get(), [&](QWidget* dialog) {
        typeFileName(dialog, kData + "/plane.obj");
        // If the typed name was not accepted the dialog is still up; closing it lets the command
        // return and the checks below fail, instead of the test hanging.
        if (dialog->isVisible())
            dialog->close();
    });
    // Emptied so that the title checked below can come only from this command.
    shell.fileTitle.clear();
    window->runCommand(Command::OpenObj);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(shell.filePath, kData + "/plane.obj");
    EXPECT_EQ(shell.fileTitle, "plane.obj");
    EXPECT_EQ(viewer.doc.model1.positions.size(), 4u);
    // Compares the whole text, so a second report or a stray message would fail the test too.
    EXPECT_EQ(shell.infoText, kPlaneReport);
    EXPECT_EQ(find<QRadioButton>("model1Radio")->text().toStdString(), "plane.obj");
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

TEST_F(WindowGui, LoadsMoveThePivotOnlyInModelCentreMode) {
    drop(kData + "/plane.obj");
    // The plane spans 0 to 1 in x and y. The pivot is at its centre without a command having been
    // given, so the window starts in model-centre mode.
    EXPECT_EQ(viewer.pivotModel, (Vector3{0.5f, 0.5f, 0.0f}));
    window->runCommand(Command::PivotOrigin);
    EXPECT_EQ(viewer.pivotModel, Vector3{});
    // A load in origin mode must leave both the mode and the pivot alone.
    drop(kData + "/plane_extra.obj");
    EXPECT_EQ(viewer.pivotMode, PivotMode::Origin);
    EXPECT_EQ(viewer.pivotModel, Vector3{});
    // Compared exactly, without a tolerance, because the load is not to touch the scale at all.
    const float scale = viewer.scale;
    drop(kExamples + "/head.obj");
    EXPECT_EQ(viewer.scale, scale); // loading never moves the camera
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

// Chooses `path` in the file dialog that is up, as the user types it and presses Return; returns
// the file the dialog accepted.
std::string chooseInDialog(QWidget* modal, const std::string& path) {
    const QString accepted = typeFileName(modal, path);
    // A dialog that did not take the name would go on blocking the command, so it is closed here.
    // Callers see the failure in the returned path or in the missing results.
    if (modal->isVisible())
        modal->close();
    return pathBytes(accepted);
}

// What the handlers of runTransfer saw. Index 0 is the dialog that opens the target mesh, index 1
// the one that saves the list; a dialog that did not appear leaves its entries at their defaults.
struct TransferSeen {
    QStringList filters[2];
    bool saving[2] = {};
    std::string question;
};

// Runs "別の形状へ転送(&T)..." (or `id`, the retarget) with the two dialogs answered and the
// question answered `answer`.
TransferSeen runTransfer(MainWindow& window, const std::string& target, const std::string& list,
                         QMessageBox::StandardButton answer, Command id = Command::TransferMT) {
    // Shared and captured by value, because a handler can still be waiting after this function
    // returns: in a refused retarget, for instance, the final question does not appear. A
    // reference to a local would then dangle.
    auto seen = std::make_shared<TransferSeen>();
    QWidget* owner = &window;
    whenModal(owner, [=](QWidget* open) {
        if (auto* dialog = qobject_cast<QFileDialog*>(open)) {
            seen->filters[0] = dialog->nameFilters();
            seen->saving[0] = dialog->acceptMode() == QFileDialog::AcceptSave;
        }
        // The next handler is armed before the current dialog is answered, because accepting it
        // lets the command run on to the next one. The nesting therefore follows the order open,
        // save, question.
        whenModal(owner, [=](QWidget* save) {
            if (auto* dialog = qobject_cast<QFileDialog*>(save)) {
                seen->filters[1] = dialog->nameFilters();
                seen->saving[1] = dialog->acceptMode() == QFileDialog::AcceptSave;
            }
            whenModal(owner, [=](QWidget* ask) {
                auto* box = qobject_cast<QMessageBox*>(ask);
                // Something other than the question came up: it is closed so that the command can
                // return, and the empty question text makes the caller's check fail.
                if (!box) {
                    ask->close();
                    return;
                }
                seen->question = box->text().toStdString();
                box->button(answer)->click();
            });
            chooseInDialog(save, list);
        });
        chooseInDialog(open, target);
    });
    window.runCommand(id);
    // Returns a copy, so a handler that is still waiting keeps its own shared record.
    return *seen;
}

TEST_F(WindowGui, WrapFitsModel1OntoTheChosenCharacterAndReports) {
    auto* morphMenu = find<QMenu>("morphMenu");
    openAndClose(morphMenu);
    EXPECT_FALSE(command(Command::WrapModel)->isEnabled());
    loadPair();
    openAndClose(morphMenu);
    ASSERT_TRUE(command(Command::WrapModel)->isEnabled());

    // Onto itself, with three landmarks: the fit is model 1 again.
    QTemporaryDir folder;
    const std::string pairs = pathBytes(folder.filePath("pairs.txt"));
    const size_t count = viewer.doc.model1.positions.size();
    std::string text;
    // Three vertices spread over the numbering, each paired with itself. With the 2721 vertices of
    // head.obj they are 0, 907 and 1814.
    for (size_t v : {size_t{0}, count / 3, 2 * count / 3})
        text += std::to_string(v) + " " + std::to_string(v) + "\n";
    QFile file(QString::fromStdString(pairs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.c_str());
    file.close();
    const std::string fitted = pathBytes(folder.filePath("fitted.obj"));
    // The answers in the order in which the command asks: target mesh, landmark file, file for the
    // result.
    const std::string chosen[3] = {kExamples + "/head.obj", pairs, fitted};
    std::vector<bool> saving;
    std::vector<std::string> accepted;
    QWidget* owner = window.get();
    // Answers dialog k and arms the handler for the next, by calling itself. The captured locals
    // are used by reference, which works because runCommand does not return before the dialogs are
    // done; k is copied since the parameter is gone by then.
    std::function<void(int)> answer = [&](int k) {
        whenModal(owner, [&, k](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            saving.push_back(dialog->acceptMode() == QFileDialog::AcceptSave);
            // Has to come before the choice below, since accepting this dialog brings on the next.
            // After k = 2 there is no further dialog to wait for.
            if (k < 2)
                answer(k + 1);
            accepted.push_back(chooseInDialog(modal, chosen[k]));
        });
    };
    answer(0);
    // The landmarks dialog proposes the target just chosen (head.obj) in its folder: the typed
    // pairs.txt elsewhere is the file taken.
    window->runCommand(Command::WrapModel);
    EXPECT_EQ(saving, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(accepted, (std::vector<std::string>{chosen[0], chosen[1], chosen[2]}));
    // front() is evaluated only when the expectation fails, and in that case the list is not
    // empty.
    EXPECT_TRUE(messages.shown.empty())
        << messages.shown.front().text << " " << messages.shown.front().detail;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(fitted)));
    // Source and target are the same mesh and the landmarks pair equal vertices, so the residual
    // has to print as zero.
    EXPECT_NE(paneText().find("*** Wrap ***\nlandmarks: 3, residual RMS 0.0000"), std::string::npos)
        << paneText();
    EXPECT_EQ(viewer.doc.model1.name, "head.obj"); // nothing else changes
}

TEST_F(WindowGui, LandmarksPairThePointsPickedInTheTwoModelsAndSave) {
    loadPair();
    // This dialog is not modal: the command returns while it is open, so the test can pick points
    // and press its buttons without whenModal.
    window->runCommand(Command::Landmarks);
    auto* dialog = find<QDialog>("landmarkDialog");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "ランドマーク");
    auto* table = find<QTableWidget>("landmarkTable");
    EXPECT_EQ(table->rowCount(), 0);
    // A pair needs a point from both models, and none has been picked so far.
    EXPECT_FALSE(find<QPushButton>("addLandmarkButton")->isEnabled());
    // A point picked in each model, as a right click in the view reports it.
    auto* view = window->findChild<ViewWidget*>();
    // Picks vertex 10 in model 1 and vertex 11 in model 2. The numbers differ so that swapped
    // columns would show up in the table and in the file.
    for (int slot : {0, 1}) {
        viewer.doc.currentSlot = slot == 1 ? Slot::Model2 : Slot::Model1;
        ASSERT_EQ(selectPositionByNumber(viewer, 10 + slot), 10 + slot);
        // Selecting by number does not go through a mouse click, so the view's callback is called
        // by hand to tell the dialog of the pick.
        view->onPicked();
    }
    EXPECT_EQ(find<QLabel>("landmarkPicks")->text().toStdString(), "モデル1: 10    モデル2: 11");
    click("addLandmarkButton");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text().toStdString(), "10");
    EXPECT_EQ(table->item(0, 1)->text().toStdString(), "11");

    QTemporaryDir folder;
    const std::string saved = pathBytes(folder.filePath("pairs.txt"));
    QStringList filters;
    // The save dialog is awaited on the landmark dialog, whose button opens it, and not on the
    // main window.
    whenModal(dialog, [&](QWidget* modal) {
        if (auto* files = qobject_cast<QFileDialog*>(modal))
            filters = files->nameFilters();
        chooseInDialog(modal, saved);
    });
    click("saveLandmarksButton");
    EXPECT_EQ(filters, QStringList({QString::fromUtf8("ランドマーク (*.txt)"),
                                    QString::fromUtf8("All Files (*.*)")}));
    QFile file(QString::fromStdString(saved));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the same numbers as the table, without a shift to counting from 1.
    EXPECT_EQ(file.readAll().toStdString(), "# SOURCE_VERTEX TARGET_VERTEX (0-based)\n10 11\n");
    // Removal works on the current row, so a cell is made current first.
    table->setCurrentCell(0, 0);
    click("removeLandmarkButton");
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(WindowGui, TransferCarriesTheListToAnotherMeshAndOpensIt) {
    auto* morphMenu = find<QMenu>("morphMenu");
    openAndClose(morphMenu);
    EXPECT_FALSE(command(Command::TransferMT)->isEnabled());
    loadPair();
    click("createButton");
    openAndClose(morphMenu);
    EXPECT_TRUE(command(Command::TransferMT)->isEnabled());

    QTemporaryDir folder;
    const std::string target = pathBytes(folder.filePath("other.obj"));
    // The copy has the same mesh under another name, so the model's name alone tells later whether
    // the target was opened.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kExamples + "/head.obj"),
                            QString::fromStdString(target)));
    // The material file goes along so that the copy finds it in its own folder.
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(kExamples + "/head.mtl"), folder.filePath("head.mtl")));
    const std::string kept = pathBytes(folder.filePath("kept.lmt"));
    // The list is written before the question is asked, so it exists even after "No", while the
    // document stays as it was.
    TransferSeen seen = runTransfer(*window, target, kept, QMessageBox::No);
    EXPECT_EQ(seen.filters[0], QStringList({QString::fromUtf8("OBJ ファイル (*.obj)")}));
    EXPECT_FALSE(seen.saving[0]);
    EXPECT_EQ(seen.filters[1], QStringList({QString::fromUtf8("LMTファイル (*.lmt)")}));
    EXPECT_TRUE(seen.saving[1]);
    EXPECT_EQ(seen.question, "転送先のモデルとMTリストを開きますか?");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(kept)));
    EXPECT_EQ(viewer.doc.model1.name, "head.obj"); // "No": nothing else changes
    EXPECT_EQ(viewer.doc.MTList[0].source, "head.obj");
    // The target is a copy of model 1: the record comes back with the same vertices.
    const std::string report =
        "*** Transfer MT ***\nhead_smile: " + std::to_string(viewer.doc.MTList[0].indices.size()) +
        "/" + std::to_string(viewer.doc.model1.positions.size()) + "\nout of reach: 0/" +
        std::to_string(viewer.doc.model1.positions.size()) + " vertices\n";
    EXPECT_NE(paneText().find(report), std::string::npos) << paneText();
    // Copied now because the second run replaces the list that holds it.
    const std::vector<int32_t> made = viewer.doc.MTList[0].indices;

    // "Yes": the list made here has changes; the answer "No" to saving them lets it go.
    const std::string opened = pathBytes(folder.filePath("opened.lmt"));
    // Two questions are answered in different ways: the one about unsaved changes from this queue,
    // the one about opening the result by the click in runTransfer.
    messages.answers = {Answer::No};
    seen = runTransfer(*window, target, opened, QMessageBox::Yes);
    // The count covers both runs, so the first one, answered "No", did not ask about unsaved
    // changes.
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].text, "MTリストの変更が保存されていません。保存しますか?");
    EXPECT_EQ(seen.question, "転送先のモデルとMTリストを開きますか?");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(viewer.doc.model1.name, "other.obj");
    EXPECT_EQ(viewer.doc.currentSlot, Slot::Model1);
    ASSERT_EQ(viewer.doc.MTList.size(), 1u);
    EXPECT_EQ(viewer.doc.MTList[0].source, "other.obj");
    EXPECT_EQ(viewer.doc.MTList[0].indices, made);
    EXPECT_EQ(find<QListWidget>("mtListBox")->count(), 1);
    EXPECT_EQ(find<QRadioButton>("model1Radio")->text().toStdString(), "other.obj");
    // The model is opened before the list, so the list's path is the one that remains.
    EXPECT_EQ(shell.filePath, opened);
}

TEST_F(WindowGui, RetargetCarriesTheListToAnotherCharacterAndOpensIt) {
    auto* morphMenu = find<QMenu>("morphMenu");
    openAndClose(morphMenu);
    EXPECT_FALSE(command(Command::RetargetMT)->isEnabled());
    loadPair();
    click("createButton");
    openAndClose(morphMenu);
    EXPECT_TRUE(command(Command::RetargetMT)->isEnabled());

    // Another character: the head moved aside, written as an OBJ with the same faces.
    QTemporaryDir folder;
    const std::string target = pathBytes(folder.filePath("hero.obj"));
    {
        // Adds 3 to x in the vertex lines, so "v 0.5 1 0" becomes "v 3.5 1 0", and copies the
        // others. Lines starting with "vt" or "vn" do not match the pattern, as a number must
        // follow the "v". The mtllib line is dropped, since no material file is put beside the
        // copy. The streams close at the end of the block, so the text is on disk before the
        // command reads it.
        std::ifstream in(kExamples + "/head.obj");
        std::ofstream out(target);
        for (std::string line; std::getline(in, line);) {
            float x, y, z;
            if (std::sscanf(line.c_str(), "v %f %f %f", &x, &y, &z) == 3)
                out << "v " << x + 3.0f << " " << y << " " << z << "\n";
            else if (line.rfind("mtllib", 0) != 0)
                out << line << "\n";
        }
    }
    const std::string made = pathBytes(folder.filePath("hero.lmt"));
    // Taken before the run, which replaces the list with the retargeted one.
    const std::vector<int32_t> indices = viewer.doc.MTList[0].indices;
    messages.answers = {Answer::No}; // the made record's list is let go unsaved
    TransferSeen seen = runTransfer(*window, target, made, QMessageBox::Yes, Command::RetargetMT);
    EXPECT_EQ(seen.filters[0], QStringList({QString::fromUtf8("OBJ ファイル (*.obj)")}));
    EXPECT_EQ(seen.filters[1], QStringList({QString::fromUtf8("LMTファイル (*.lmt)")}));
    EXPECT_TRUE(seen.saving[1]);
    EXPECT_EQ(seen.question, "転送先のモデルとMTリストを開きますか?");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(viewer.doc.model1.name, "hero.obj");
    ASSERT_EQ(viewer.doc.MTList.size(), 1u);
    EXPECT_EQ(viewer.doc.MTList[0].source, "hero.obj");
    EXPECT_EQ(viewer.doc.MTList[0].indices, indices); // moved, not turned: the same moves
    EXPECT_NE(paneText().find("*** Retarget MT ***\nhead_smile: " + std::to_string(indices.size()) +
                              "/" + std::to_string(viewer.doc.model1.positions.size()) + "\n"),
              std::string::npos)
        << paneText();

    // A mesh of another topology is refused in a box, and nothing is written.
    const std::string refused = pathBytes(folder.filePath("lod.lmt"));
    shell.filePath = kExamples + "/head_lod.obj";
    // The handler still answers Yes, but the command fails before that question, so nothing may be
    // opened.
    seen = runTransfer(*window, kExamples + "/head_lod.obj", refused, QMessageBox::Yes,
                       Command::RetargetMT);
    // No message had been shown up to here, so the one counted is the refusal.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "MTのリターゲットに失敗しました。");
    EXPECT_NE(messages.shown[0].detail.find("retarget needs two characters of the same topology"),
              std::string::npos)
        << messages.shown[0].detail;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(refused)));
    EXPECT_EQ(viewer.doc.model1.name, "hero.obj");
}

using test::planeScene;

TEST_F(WindowGui, ImportItemFollowsTheMorphTargetLoad) {
    const QList<QAction*> items = find<QMenu>("fileMenu")->actions();
    // Stays at -1 if no item matches. The two assertions after the loop keep load + 1 within the
    // menu before it is used as an index.
    qsizetype load = -1;
    for (qsizetype k = 0; k < items.size(); ++k)
        if (items[k]->objectName() ==
            QStringLiteral("command%1").arg(static_cast<int>(Command::OpenMt)))
            load = k;
    ASSERT_GE(load, 0);
    ASSERT_LT(load + 1, items.size());
    // Object names carry the command's number, so this pins the id, and the item's data below ties
    // that id to ImportScene.
    EXPECT_EQ(items[load + 1]->objectName().toStdString(), "command32901");
    EXPECT_EQ(items[load + 1]->text().toStdString(), "glTF/FBXの読み込み(&I)...");
    EXPECT_EQ(items[load + 1]->data().toInt(), static_cast<int>(Command::ImportScene));
}

// The label joins the patterns with semicolons, while Qt separates the patterns of a filter with
// spaces. So the text in the combo box and the patterns the file model really uses are checked
// separately.
TEST_F(WindowGui, ImportDialogShowsItsFilterAndMatchesTheThreeExtensions) {
    std::string shown;
    QStringList patterns;
    whenModal(window.get(), [&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo"))
                shown = types->currentText().toStdString();
            if (auto* files = dialog->findChild<QFileSystemModel*>())
                patterns = files->nameFilters();
        }
        modal->close();
    });
    chooseFile(window.get(), FileDialogKind::ImportScene, shell, {});
    EXPECT_EQ(shown, "glTF/FBX ファイル (*.gltf;*.glb;*.fbx)");
    EXPECT_EQ(patterns, (QStringList{"*.gltf", "*.glb", "*.fbx"}));
}

TEST_F(WindowGui, DroppedSceneFillsModelAndListAndReportsBoth) {
    // Declared before the drop because the scene file is written into it and has to be there while
    // it is loaded.
    test::ScratchFolder scratch;
    drop(planeScene(scratch));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(viewer.doc.model1.positions.size(), 4u);
    ASSERT_EQ(viewer.doc.MTList.size(), 1u);
    EXPECT_EQ(find<QListWidget>("mtListBox")->count(), 1);
    EXPECT_EQ(text("weightEdit"), "0.50"); // the file's default weight
    const size_t imported = shell.infoText.find("*** Import ***");
    const size_t model = shell.infoText.find("*** Load OBJ File ***");
    const size_t list = shell.infoText.find("*** Load MTList ***");
    // The import report comes first, then the model's, then the list's. A missing model report
    // gives npos, the largest value, and fails the second comparison; a missing list report would
    // pass it, which is why the last check is needed.
    EXPECT_EQ(imported, 0u);
    EXPECT_LT(imported, model);
    EXPECT_LT(model, list);
    EXPECT_NE(list, std::string::npos);
}

TEST_F(WindowGui, CommandLineImportsAScene) {
    test::ScratchFolder scratch;
    // Calls the window's handling of startup files directly, so no process has to be started. One
    // scene file must fill both the model and the list, as it does when dropped.
    window->openStartupFiles({planeScene(scratch)});
    EXPECT_EQ(viewer.doc.model1.name, "plane.glb");
    EXPECT_EQ(viewer.doc.MTList.size(), 1u);
    EXPECT_EQ(find<QListWidget>("mtListBox")->count(), 1);
}

} // namespace
} // namespace kalvex
