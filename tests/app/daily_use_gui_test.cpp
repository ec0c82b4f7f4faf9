// Everyday paths through the real window: refused inputs, refusals explained, unsaved lists,
// materials written with the OBJ, Qt's texts in Japanese, shortcuts and long steps.
#include "app/display_text.h"
#include "app/file_dialogs.h"
#include "app/main_menu.h"
#include "formats/obj_reader.h"
#include "gui_fixture.h"
#include "morph/application.h"
#include "shell/panel_actions.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace kalvex {
namespace {

using DailyUse = GuiTest;

// Binary mode keeps line ends as they were written, so tests can compare exact bytes. A file that
// cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the program under test opens it.
void spit(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Waits on a worker thread (up to five seconds) until the window thread has set `flag`.
void waitFor(const std::atomic<bool>& flag) {
    // Running out of time is not reported here: the function just returns, and the tests check the
    // flag themselves afterwards.
    for (int i = 0; i < 5000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(DailyUse, FilesWithoutContentAreRefusedAndKeepWhatIsLoaded) {
    QTemporaryDir dir;
    const std::string folder = pathBytes(dir.path());
    spit(folder + "/empty.obj", "");
    spit(folder + "/notes.obj", "a plain text file\n");
    spit(folder + "/notes.omt", "a plain text file\n");
    spit(folder + "/notes.lmt", "a plain text file\n");
    // A good mesh and a good record go in first, so that each refusal below has something it could
    // wrongly replace: the 4 vertices of plane.obj and the record "lift".
    drop(kData + "/plane.obj");
    drop(kData + "/lift.omt");
    ASSERT_EQ(viewer.doc.MTList.size(), 1u);
    for (const char* name : {"/empty.obj", "/notes.obj"}) {
        // The recorder keeps adding to its list, so it is emptied for each file; the count of 1
        // then means one message for this file.
        messages.shown.clear();
        drop(folder + name);
        ASSERT_EQ(messages.shown.size(), 1u) << name;
        EXPECT_EQ(messages.shown[0].text, "ファイル読み込みに失敗しました。");
        EXPECT_EQ(messages.shown[0].detail, folder + name + ": no vertices");
        EXPECT_EQ(viewer.doc.model1.name, "plane.obj");
        EXPECT_EQ(viewer.doc.model1.positions.size(), 4u);
    }
    for (const char* name : {"/notes.omt", "/notes.lmt"}) {
        messages.shown.clear();
        // These files take the route of the open dialog instead of a drop: the path goes where a
        // finished dialog would leave it, then the chosen file is run.
        shell.filePath = folder + name;
        runChosenFile(FileDialogKind::OpenMt, window->fileContext());
        ASSERT_EQ(messages.shown.size(), 1u) << name;
        EXPECT_EQ(messages.shown[0].text, "File Open Error");
        EXPECT_EQ(messages.shown[0].detail,
                  folder + name + ": no morph-target data (no basept, no vertex, no delta)");
        ASSERT_EQ(viewer.doc.MTList.size(), 1u) << name;
        EXPECT_EQ(viewer.doc.MTList[0].name, "lift");
    }
}

TEST_F(DailyUse, ARecordThatCannotApplyIsExplainedInThePane) {
    window->openStartupFiles({kExamples + "/head.obj", kData + "/lift.omt"}); // made on 4 vertices
    ASSERT_EQ(viewer.doc.MTList.size(), 1u);
    click("applyButton");
    const std::string line = "MT not applied: morph target 1 \"lift\" was made on a mesh of 4 "
                             "vertices but head.obj has " +
                             std::to_string(viewer.doc.model1.positions.size()) +
                             "; tick \"位置で適用\"";
    // The stored log is searched for the raw line, but the pane for the line as displayLog turns
    // it out, because the pane shows the converted text.
    EXPECT_NE(shell.infoText.find(line), std::string::npos) << shell.infoText;
    EXPECT_NE(paneText().find(displayLog(line).toStdString()), std::string::npos);
    // The trackbar says it once, not on every step.
    const size_t before = shell.infoText.size();
    // Two key steps mean two weight changes. Only the text added after the noted size is searched,
    // and equal first and last positions mean that the message occurs at most once in it.
    auto* trackbar = find<QSlider>("weightTrackbar");
    trackbar->setFocus();
    QTest::keyClick(trackbar, Qt::Key_Right);
    QTest::keyClick(trackbar, Qt::Key_Right);
    const std::string added = shell.infoText.substr(before);
    EXPECT_EQ(added.find("MT not applied"), added.rfind("MT not applied")) << added;
    // By position nothing of head.obj lies where the plane's vertex was.
    click("byPositionCheck");
    EXPECT_NE(shell.infoText.find("(no position matched); raise \"距離\""), std::string::npos)
        << shell.infoText;
}

// The program's own presenter (no recorder given) puts the question in a real box: every path
// that asks would otherwise be cancelled without a word (quitting could not quit).
TEST(DailyUseOwnBoxes, TheQuestionIsAskedInABoxAndItsAnswerTaken) {
    CViewer viewer;
    ShellState shell;
    MainWindow window(viewer, shell);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The record is added through the session's edit, not straight into the list, so that the list
    // counts as changed and quitting has something to ask about.
    viewer.doc.listSession.edit(viewer.doc, [&] {
        viewer.doc.MTList.push_back({});
        viewer.doc.MTList[0].name = "smile";
        viewer.doc.selectedMT = 0;
        return true;
    });
    struct Case {
        QMessageBox::StandardButton button;
        bool quits;
    } cases[] = {{QMessageBox::Cancel, false}, {QMessageBox::No, true}};
    // The order matters: Cancel must leave the window open for the second case, and No then closes
    // it.
    for (const Case& c : cases) {
        std::string asked;
        // The handler has to be in place before the command runs, because the box holds up
        // runCommand until it is answered. Any other modal window is closed so that the test
        // cannot hang; `asked` then stays empty and the comparison below fails.
        whenModal(&window, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                modal->close();
                return;
            }
            asked = box->text().toStdString();
            box->button(c.button)->click();
        });
        window.runCommand(Command::Exit);
        EXPECT_EQ(asked, "MTリストの変更が保存されていません。保存しますか?");
        EXPECT_EQ(window.isVisible(), !c.quits);
    }
}

// One long sequence in which each step starts from the list the step before left behind. The
// recorder's `asked` is not cleared between them, so its size grows from 1 to 3 as the questions
// come.
TEST_F(DailyUse, ChangedListsAreNotLostWithoutAQuestion) {
    loadPair();
    EXPECT_FALSE(viewer.doc.listSession.modified());
    click("createButton");
    EXPECT_TRUE(viewer.doc.listSession.modified());

    // Quitting: Cancel keeps the window, No quits.
    messages.answers = {Answer::Cancel};
    window->runCommand(Command::Exit);
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].text, "MTリストの変更が保存されていません。保存しますか?");
    EXPECT_TRUE(window->isVisible());

    // A list load: Cancel keeps the list, No replaces it, and a loaded list is unchanged.
    QTemporaryDir dir;
    const std::string list = pathBytes(dir.path()) + "/two.lmt";
    // two.lmt now holds the one created record, head_smile. The later load is recognised by that
    // name.
    ASSERT_TRUE(saveMorphTargetList(window->fileContext(), list));
    EXPECT_FALSE(viewer.doc.listSession.modified()); // saved
    drop(kData + "/lift.omt");
    EXPECT_FALSE(viewer.doc.listSession.modified()); // a record from a file adds nothing to lose
    // Row 0 is the created record and the dropped "lift" follows it. Deleting row 0 makes the list
    // differ from two.lmt in both content and name, so a load that replaced it would show.
    find<QListWidget>("mtListBox")->setCurrentRow(0);
    click("deleteButton"); // the list is {lift} now
    ASSERT_EQ(viewer.doc.MTList.size(), 1u);
    EXPECT_TRUE(viewer.doc.listSession.modified());
    messages.answers = {Answer::Cancel};
    // The path is set once and serves both attempts, the cancelled one and the one answered with
    // No.
    shell.filePath = list;
    runChosenFile(FileDialogKind::OpenMt, window->fileContext());
    EXPECT_EQ(messages.asked.size(), 2u);
    EXPECT_EQ(viewer.doc.MTList[0].name, "lift");
    EXPECT_TRUE(viewer.doc.listSession.modified());
    messages.answers = {Answer::No};
    runChosenFile(FileDialogKind::OpenMt, window->fileContext());
    EXPECT_EQ(messages.asked.size(), 3u);
    EXPECT_EQ(viewer.doc.MTList[0].name, "head_smile");
    EXPECT_FALSE(viewer.doc.listSession.modified());
    EXPECT_EQ(viewer.doc.listSession.fileName(), "two.lmt");

    // Yes saves first, through the save dialog that proposes the list's file; then it quits.
    drop(kData + "/lift.omt");
    // This leaves head_smile alone, the same record two.lmt holds, and the list still counts as
    // changed: a deletion marks it whatever the file contains.
    click("deleteButton"); // lift, selected after its load
    EXPECT_TRUE(viewer.doc.listSession.modified());
    std::string proposed;
    // Set up before close(), since the save dialog opens and is finished inside that call.
    whenModal(window.get(), [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        // Read before typeFileName overwrites the proposal with kept.lmt.
        proposed = pathBytes(dialog->selectedFiles().value(0));
        ASSERT_NE(dialog->findChild<QLineEdit*>("fileNameEdit"), nullptr);
        typeFileName(dialog, pathBytes(dir.path()) + "/kept.lmt");
    });
    messages.answers = {Answer::Yes};
    window->close();
    EXPECT_EQ(proposed, kData + "/two.lmt"); // the list's name, in the folder of the last file
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(viewer.doc.listSession.modified());
    // Looks into the file itself, so an accepted dialog that wrote nothing would not pass.
    EXPECT_NE(slurp(pathBytes(dir.path()) + "/kept.lmt").find("morphtarget head_smile"),
              std::string::npos);
}

// Covers both sides of saving next to a library: where head.mtl is missing it is written along
// with the OBJ, and where one exists it stays untouched.
TEST_F(DailyUse, SavedObjBringsItsMaterialsWithoutReplacingALibrary) {
    QTemporaryDir dir;
    const std::string folder = pathBytes(dir.path());
    drop(kExamples + "/head.obj");
    ASSERT_TRUE(saveObj(window->fileContext(), folder + "/copy.obj"));
    const std::string library = slurp(folder + "/head.mtl");
    EXPECT_NE(library.find("newmtl skin\n"), std::string::npos) << library;
    // Read back elsewhere, the copy has the colours of the original.
    drop(folder + "/copy.obj");
    EXPECT_TRUE(messages.shown.empty());
    // The reference is read directly from the example, without the window, so the comparison does
    // not depend on what the window has loaded or saved.
    CModel original;
    ASSERT_TRUE(readObj(original, kExamples + "/head.obj"));
    ASSERT_EQ(viewer.doc.model1.materials.size(), original.materials.size());
    // A small tolerance is enough for colours that went through decimal text in the library.
    for (size_t m = 0; m < original.materials.size(); ++m)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(viewer.doc.model1.materials[m].diffuse[c], original.materials[m].diffuse[c],
                        1e-6);
    // The library written by the first save is replaced by foreign content. The second save must
    // still succeed and leave exactly these bytes.
    spit(folder + "/head.mtl", "# mine\n");
    ASSERT_TRUE(saveObj(window->fileContext(), folder + "/copy.obj"));
    EXPECT_EQ(slurp(folder + "/head.mtl"), "# mine\n");
}

// Checks two sources of Qt's own words: the standard buttons of a message box, which is built but
// not shown, and the labels and buttons of a file dialog that is really opened.
TEST_F(DailyUse, QtsOwnTextsAreJapanese) {
    QMessageBox box(QMessageBox::Question, "t", "q",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList buttons;
    for (QAbstractButton* button : box.buttons())
        buttons.push_back(button->text());
    buttons.sort();
    for (const QString& text : buttons)
        EXPECT_FALSE(text.contains(QLatin1String("Yes")) || text.contains(QLatin1String("No")) ||
                     text.contains(QLatin1String("Cancel")))
            << text.toStdString();
    // The absence of English words would also hold for empty buttons, so one Japanese text is
    // required as well.
    EXPECT_TRUE(buttons.join(' ').contains(QString::fromUtf8("はい")))
        << buttons.join(' ').toStdString();

    QStringList labels;
    // The texts are collected while the dialog is open, because chooseFile returns only after it
    // has closed. Closing it chooses nothing, and the result of the call is not used.
    whenModal(window.get(), [&](QWidget* modal) {
        for (QLabel* label : modal->findChildren<QLabel*>())
            labels.push_back(label->text());
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            labels.push_back(button->text());
        modal->close();
    });
    chooseFile(window.get(), FileDialogKind::SaveObj, shell, kData + "/plane.obj");
    const QString all = labels.join('|');
    EXPECT_FALSE(all.contains(QLatin1String("Look in"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String("File name"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QString::fromUtf8("ファイル名"))) << all.toStdString();
}

TEST_F(DailyUse, StandardShortcutsAreOnTheMenuItems) {
    const std::pair<Command, const char*> keys[] = {{Command::OpenObj, "Ctrl+O"},
                                                    {Command::SaveObj, "Ctrl+S"},
                                                    {Command::SaveMt, "Ctrl+Shift+S"},
                                                    {Command::Exit, "Ctrl+Q"}};
    // PortableText writes key names the same way on every platform and in every language, so the
    // expected strings can be fixed even with Japanese texts installed.
    for (const auto& [id, key] : keys)
        EXPECT_EQ(command(id)->shortcut().toString(QKeySequence::PortableText).toStdString(), key);
    // A greyed item's shortcut works once the panel makes it available.
    loadPair();
    click("createButton");
    // Qt does not trigger the shortcut of a disabled action, so the enabled state is what decides
    // whether the key works. Pressing it here would go on to saving.
    EXPECT_TRUE(command(Command::SaveMt)->isEnabled());
}

// While a step computes on the worker, the trackbar and the weight edit follow the keys at once,
// and only the latest position is applied after it.
TEST_F(DailyUse, TrackbarMovesDuringAStepCoalesce) {
    loadPair();
    click("createButton");
    auto* trackbar = find<QSlider>("weightTrackbar");
    std::vector<float> applied;
    std::atomic<bool> moved{false};
    int shownPosition = -1;
    std::string shownWeight;
    // Stands in for the panel's own application step: it notes each weight and passes it on to
    // applyWeight, so the real result is still computed. It captures the test's locals by
    // reference and is therefore only good while this test runs.
    window->panel()->application = [&](WindowDocument& doc, ViewRefresh& view, float weight) {
        applied.push_back(weight);
        if (applied.size() == 1) {
            // This code runs on the worker, but widgets may only be touched on their own thread.
            // The queued call hands the key presses to the window thread, which must keep handling
            // events during the step for them to arrive.
            QMetaObject::invokeMethod(
                trackbar,
                [&] {
                    for (int i = 0; i < 3; ++i)
                        QTest::keyClick(trackbar, Qt::Key_Right);
                    QTest::keyClick(trackbar, Qt::Key_End);
                    // Position and weight text are read here, while the step is still held up, to
                    // show that the controls do not wait for it.
                    shownPosition = trackbar->value();
                    shownWeight = text("weightEdit");
                    // Set last, so that the worker is released only after all four keys are
                    // handled and both values are read.
                    moved = true;
                },
                Qt::QueuedConnection);
            waitFor(moved); // a slow step: the user goes on meanwhile
        }
        return applyWeight(doc, view, weight);
    };
    trackbar->setFocus();
    QTest::keyClick(trackbar, Qt::Key_Right);
    // Comes first because waitFor also returns when its time is up; without the flag the figures
    // below would mean nothing.
    ASSERT_TRUE(moved);
    // The trackbar has 20 steps of 0.05. The first Right gives 0.05 and starts the slow step;
    // three more reach positions 2, 3 and 4, and End goes to 20. The weights 0.10, 0.15 and 0.20
    // are passed over, so only 0.05 and 1.00 are applied.
    EXPECT_EQ(shownPosition, 20);
    EXPECT_EQ(shownWeight, "1.00");
    EXPECT_EQ(applied, (std::vector<float>{0.05f, 1.0f}));
    EXPECT_FLOAT_EQ(viewer.doc.MTList[0].weight, 1.0f);
    CModel target; // weight 1 gives the target mesh
    ASSERT_TRUE(readObj(target, kExamples + "/head_smile.obj"));
    ASSERT_EQ(viewer.doc.model2.positions.size(), target.positions.size());
    for (size_t i = 0; i < target.positions.size(); ++i)
        ASSERT_NEAR(viewer.doc.model2.positions[i].y, target.positions[i].y, 1e-5) << i;
}

TEST_F(DailyUse, LongStepsShowProgressAndHoldTheView) {
    StepRunner& runner = window->stepRunner();
    // No delay, so the dialog is due at once and the test does not have to outlast the usual wait.
    runner.progressDelayMs = 0;
    std::atomic<bool> seen{false};
    QTimer watch;
    // The timer fires on the window thread, so seeing the dialog from here also shows that this
    // thread goes on handling events while the step runs.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = window->findChild<QProgressDialog*>("stepProgress");
        if (dialog && dialog->isVisible())
            seen = true;
    });
    watch.start(10);
    RecordingView view;
    runner.run(
        QString::fromUtf8("MTを作成しています..."),
        [&](ViewRefresh& refresh) {
            // Keeps the step going until the dialog has been seen; a step that ended at once might
            // never show it.
            waitFor(seen);
            // The two requests are treated differently. The redraw is asked for first but held
            // back until the step is over, while the display lists are already deleted when the
            // second call returns, so the counts inside the step are 0 and 1.
            refresh.redraw();
            refresh.deleteDisplayLists(); // made on the window thread while this one waits
            EXPECT_EQ(view.count("deleteDisplayLists"), 1);
            EXPECT_EQ(view.count("redraw"), 0); // after the step
        },
        view);
    EXPECT_TRUE(seen);
    EXPECT_EQ(view.count("redraw"), 1);
    // The dialog must be gone from the window's children, not merely hidden, by the time run
    // returns.
    EXPECT_EQ(window->findChild<QProgressDialog*>("stepProgress"), nullptr);
    EXPECT_FALSE(runner.running());
}

} // namespace
} // namespace kalvex
