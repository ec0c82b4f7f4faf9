/*
 * Drives the control panel through its real widgets and checks that the edits, trackbar, list and
 * radio buttons agree with the document and the information log. A click or key reaches the panel,
 * which changes viewer.doc and may add a report to shell.infoText; the tests then read both sides.
 * Tests about morph targets first load the pair and click createButton, since applying and
 * deleting stay grey until a record exists. Some write to the document directly, so that a later
 * change in a widget shows whether the panel read it again.
 */
#include "app/display_text.h"
#include "gui_fixture.h"
#include "morph/application.h"
#include "morph/reports.h"
#include "shell/panel_actions.h"
#include "view/scene.h"
#include "view/scene_buffers.h"

#include <limits>
#include <new>

namespace kalvex {
namespace {

using PanelGui = GuiTest;

// These texts hold for a fresh window: the weight reads 0.0 here but 0.00 once a record has been
// created or deleted, and the name is <No MT Data> here but blank after the last record goes.
TEST_F(PanelGui, StartsWithItsDefaults) {
    EXPECT_TRUE(find<QRadioButton>("model1Radio")->isChecked());
    for (const char* name :
         {"applyButton", "createButton", "deleteButton", "byPositionCheck", "selectedOnlyCheck"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_EQ(text("nameLabel"), "<No MT Data>");
    EXPECT_EQ(text("weightEdit"), "0.0");
    EXPECT_EQ(text("distanceEdit"), "0.0001");
    EXPECT_EQ(text("pointNumberEdit"), "0");
    auto* trackbar = find<QSlider>("weightTrackbar");
    EXPECT_EQ(trackbar->minimum(), 0);
    EXPECT_EQ(trackbar->maximum(), 20);
    EXPECT_EQ(trackbar->value(), 0);
    EXPECT_EQ(trackbar->singleStep(), 1);
    EXPECT_EQ(trackbar->pageStep(), 4);
    EXPECT_EQ(find<QWidget>("applyButton")->geometry(), QRect(125, 128, 50, 20));
    EXPECT_EQ(find<QWidget>("infoEdit")->geometry(), QRect(10, 379, 180, 200));
}

TEST_F(PanelGui, LoadFillsThePaneWithTheExactReport) {
    drop(kData + "/plane.obj");
    EXPECT_EQ(shell.infoText, kPlaneReport);
    // The log keeps \r\n line ends and the pane shows what displayLog makes of it, so the two are
    // compared through that function and not directly.
    EXPECT_EQ(paneText(), displayLog(shell.infoText).toStdString());
    EXPECT_EQ(find<QRadioButton>("model1Radio")->text().toStdString(), "plane.obj");
    EXPECT_FALSE(enabled("createButton")); // model 2 is empty
    EXPECT_FALSE(enabled("applyButton"));  // no list

    find<QRadioButton>("model2Radio")->click();
    EXPECT_EQ(viewer.doc.currentSlot, Slot::Model2);
    drop(kData + "/plane.obj");
    EXPECT_TRUE(enabled("createButton"));
    EXPECT_FALSE(enabled("applyButton"));
    // The log only grows, and the pane is scrolled to its end.
    EXPECT_EQ(shell.infoText, kPlaneReport + kPlaneReport);
    QScrollBar* bar = find<QPlainTextEdit>("infoEdit")->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    // If the text fitted the pane, value and maximum could both be 0 and the check above would
    // pass without any scrolling.
    EXPECT_GT(bar->maximum(), 0);
}

TEST_F(PanelGui, CreateSwitchesToModelTwoAndGreysItself) {
    loadPair();
    find<QRadioButton>("model1Radio")->click();
    ASSERT_EQ(viewer.doc.currentSlot, Slot::Model1);
    ASSERT_TRUE(enabled("createButton"));
    click("createButton");
    EXPECT_EQ(viewer.doc.currentSlot, Slot::Model2);
    EXPECT_TRUE(find<QRadioButton>("model2Radio")->isChecked());
    ASSERT_EQ(viewer.doc.MTList.size(), 1u);
    const MorphTarget& record = viewer.doc.MTList[0];
    // The number of stored vertices is taken from the record, while 2721 is the whole model's
    // count. The log's length is checked before the subtraction below, which would wrap on a
    // shorter log.
    const std::string added =
        "*** Add MT ***\r\nhead_smile: " + std::to_string(record.deltas.size()) +
        "/2721\r\n src <head.obj>\r\n tgt <head_smile.obj>\r\n\r\n";
    ASSERT_GE(shell.infoText.size(), added.size());
    EXPECT_EQ(shell.infoText.substr(shell.infoText.size() - added.size()), added);
    EXPECT_FALSE(enabled("createButton"));
    EXPECT_TRUE(viewer.doc.mtApplied);
    EXPECT_EQ(text("nameLabel"), "head_smile");
    EXPECT_EQ(text("weightEdit"), "0.00");
    EXPECT_EQ(find<QListWidget>("mtListBox")->count(), 1);
    EXPECT_EQ(find<QRadioButton>("model2Radio")->text().toStdString(), "MT_Applied");
    for (const char* name : {"applyButton", "deleteButton", "byPositionCheck", "selectedOnlyCheck"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_TRUE(find<QCheckBox>("selectedOnlyCheck")->isChecked());
}

TEST_F(PanelGui, WeightEditAndTrackbarKeepInStep) {
    loadPair();
    click("createButton");
    auto* trackbar = find<QSlider>("weightTrackbar");
    const MorphTarget& record = viewer.doc.MTList[0];

    // Trackbar steps are twentieths: 0.57 * 20 = 11.4, shown at 11, while the edit and the record
    // keep the typed 0.57.
    type("weightEdit", "0.57");
    click("applyButton");
    EXPECT_EQ(trackbar->value(), 11);
    EXPECT_EQ(text("weightEdit"), "0.57");
    EXPECT_FLOAT_EQ(record.weight, 0.57f);

    trackbar->setFocus();
    // Left goes to 10 and Right back to 11. The position is the same as before, but the weight is
    // now the trackbar's own, 11 / 20 = 0.55, in place of the typed 0.57.
    QTest::keyClick(trackbar, Qt::Key_Left);
    QTest::keyClick(trackbar, Qt::Key_Right);
    EXPECT_EQ(trackbar->value(), 11);
    EXPECT_EQ(text("weightEdit"), "0.55");
    EXPECT_FLOAT_EQ(record.weight, 0.55f);

    // Weights outside 0 to 1 are applied as typed; the trackbar alone stops at its end, 20 here
    // and 0 for the -1 below.
    type("weightEdit", "2");
    click("applyButton");
    EXPECT_EQ(trackbar->value(), 20);
    EXPECT_EQ(text("weightEdit"), "2");
    EXPECT_FLOAT_EQ(record.weight, 2.0f);

    type("weightEdit", "-1");
    click("applyButton");
    EXPECT_EQ(trackbar->value(), 0);
    EXPECT_EQ(text("weightEdit"), "-1");
    EXPECT_FLOAT_EQ(record.weight, -1.0f);

    type("weightEdit", "0.3"); // typing alone applies nothing
    EXPECT_FLOAT_EQ(record.weight, -1.0f);
}

// The window's own context gives model 2 buffers; a step redraws from the same buffers, updated
// where it moved, and the picture is the one display lists made afresh give.
TEST_F(PanelGui, AStepRedrawsModelTwoFromTheBuffersItUpdated) {
    loadPair();
    click("createButton");
    ViewWidget* view = window->view();
    const QImage created = view->grabFramebuffer();
    ASSERT_NE(viewer.bufferFunctions, nullptr) << "the window's context has no buffer objects";
    ASSERT_NE(viewer.model2Buffers, nullptr);

    auto* trackbar = find<QSlider>("weightTrackbar");
    trackbar->setFocus();
    QTest::keyClick(trackbar, Qt::Key_Right);
    // Keys show the model once they rest.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find<ControlPanel>("panelWindow")->holdsView(); }));
    settle();
    const QImage stepped = view->grabFramebuffer();
    ASSERT_NE(viewer.model2Buffers, nullptr);
    EXPECT_EQ(viewer.model2Buffers->updates, 1u) << "made again instead of updated";
    EXPECT_NE(stepped, created);

    // With the buffers off and the old lists gone, the next picture is drawn from new lists, a
    // second way to the same shape that must match pixel for pixel.
    viewer.model2FromBuffers = false;
    deleteDisplayLists(viewer);
    EXPECT_EQ(view->grabFramebuffer(), stepped);
}

TEST_F(PanelGui, ANonFiniteWeightIsRefusedWithALineAndAppliesNothing) {
    loadPair();
    click("createButton");
    const MorphTarget& record = viewer.doc.MTList[0];
    type("weightEdit", "0.5");
    click("applyButton");
    // 1e39 is finite as written but beyond the largest float, about 3.4e38, so it is refused like
    // inf and nan. In each round the weight stays 0.5 and the log grows by one line.
    for (const char* typed : {"inf", "nan", "1e39"}) {
        SCOPED_TRACE(typed);
        const std::string before = shell.infoText;
        type("weightEdit", typed);
        click("applyButton");
        EXPECT_FLOAT_EQ(record.weight, 0.5f);
        EXPECT_EQ(shell.infoText, before + notANumberLine("MT値", typed));
    }
    type("distanceEdit", "0.001");
    find<QLineEdit>("distanceEdit")->setText("inf"); // pasted: one change
    EXPECT_FLOAT_EQ(viewer.doc.distanceFactor, 0.001f);
}

TEST_F(PanelGui, CreateRefusesAModelWithAPositionThatIsNotFinite) {
    loadPair();
    // Index 5 is reported as vertex 6, since the message counts from 1 as OBJ files do.
    viewer.doc.model2.positions[5].y = std::numeric_limits<float>::infinity();
    const std::string before = shell.infoText;
    click("createButton");
    EXPECT_TRUE(viewer.doc.MTList.empty());
    const std::string added = shell.infoText.substr(before.size());
    EXPECT_EQ(added.rfind(viewer.doc.model2.name + ": vertex 6 is not a finite point (", 0), 0u)
        << added;
    EXPECT_NE(added.find(" inf "), std::string::npos) << added;
    EXPECT_EQ(added.substr(added.size() - 27), "; no morph target is made\r\n");
}

// Exhausted memory in a step is a box; the loaded models and the list stay, and the next step
// runs.
TEST_F(PanelGui, AStepThatRunsOutOfMemoryShowsABoxAndKeepsTheLoadedState) {
    loadPair();
    click("createButton");
    // Kept to be put back below. The step is swapped for a throwing one after loading and
    // creating, so that there are models and a list to lose.
    const auto application = window->panel()->application;
    window->panel()->application = [](WindowDocument&, ViewRefresh&, float) -> ApplicationOutcome {
        throw std::bad_alloc();
    };
    type("weightEdit", "1");
    click("applyButton");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "メモリが足りないため、操作を中止しました。");
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(viewer.doc.MTList.size(), 1u);
    EXPECT_EQ(viewer.doc.model1.positions.size(), 2721u);
    // The edit still holds 1, so with the real step back one click applies it, and the count of
    // boxes stays at one.
    window->panel()->application = application;
    click("applyButton");
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FLOAT_EQ(viewer.doc.MTList[0].weight, 1.0f);
}

TEST_F(PanelGui, ApplySwitchesToModelTwo) {
    loadPair();
    click("createButton");
    find<QRadioButton>("model1Radio")->click();
    type("weightEdit", "1");
    click("applyButton");
    EXPECT_EQ(viewer.doc.currentSlot, Slot::Model2);
    EXPECT_TRUE(find<QRadioButton>("model2Radio")->isChecked());
    EXPECT_EQ(viewer.doc.model2.positions.size(), 2721u);
}

TEST_F(PanelGui, PreviousAndNextWrap) {
    drop(kData + "/plane.obj");
    // The plane has four vertices, 0 to 3, so going back from 0 gives 3 and going on from 3 gives
    // 0.
    click("prevPointButton"); // from 0
    EXPECT_EQ(text("pointNumberEdit"), "3");
    EXPECT_NE(shell.infoText.find("*sel Point: 3 (0.000000, 1.000000, 0.000000)\r\n"),
              std::string::npos);
    click("nextPointButton"); // from the last
    EXPECT_EQ(text("pointNumberEdit"), "0");
    type("pointNumberEdit", "2");
    click("selectPointButton");
    EXPECT_EQ(text("pointNumberEdit"), "2");
    const std::string last = "*sel Point: 2 (1.000000, 1.000000, 0.000000)\r\n";
    EXPECT_EQ(shell.infoText.substr(shell.infoText.size() - last.size()), last);
}

TEST_F(PanelGui, AVertexNoFaceUsesGivesMinusOne) {
    drop(kData + "/plane_extra.obj");
    click("prevPointButton"); // wraps to vertex 4, which no face uses
    EXPECT_EQ(text("pointNumberEdit"), "-1");
}

TEST_F(PanelGui, DeletingTheLastRecordResetsThePanel) {
    loadPair();
    click("createButton");
    type("weightEdit", "0.8");
    click("applyButton");
    click("deleteButton");
    EXPECT_TRUE(viewer.doc.MTList.empty());
    EXPECT_EQ(find<QListWidget>("mtListBox")->count(), 0);
    EXPECT_EQ(text("weightEdit"), "0.00");
    EXPECT_EQ(find<QSlider>("weightTrackbar")->value(), 0);
    EXPECT_EQ(text("nameLabel"), "");
    for (const char* name : {"applyButton", "deleteButton", "byPositionCheck", "selectedOnlyCheck"})
        EXPECT_FALSE(enabled(name)) << name;
    // Model 2 keeps the name it got when the record was applied, but its positions are model 1's
    // again, with no offsets left.
    EXPECT_EQ(viewer.doc.model2.name, "MT_Applied");
    EXPECT_EQ(viewer.doc.model2.positions, viewer.doc.model1.positions);
}

TEST_F(PanelGui, ListSelectionShowsAndAppliesTheStoredWeight) {
    loadPair();
    click("createButton");
    // Takes the place of a choice in the file dialog. Loading adds the file's record below the
    // created one, which stays at row 0.
    shell.filePath = kData + "/lift.omt";
    ASSERT_TRUE(runChosenFile(FileDialogKind::OpenMt, window->fileContext()));
    window->panel()->refreshPanel(1);
    auto* list = find<QListWidget>("mtListBox");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(text("nameLabel"), "lift");
    // Set without telling the panel, so that 0.25 in the edit and 0.25 * 20 = 5 on the trackbar
    // must come from the record, read when its row is clicked.
    viewer.doc.MTList[0].weight = 0.25f;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(viewer.doc.selectedMT, 0);
    EXPECT_EQ(text("nameLabel"), "head_smile");
    EXPECT_EQ(text("weightEdit"), "0.25");
    EXPECT_EQ(find<QSlider>("weightTrackbar")->value(), 5);
}

TEST_F(PanelGui, DistanceEditSetsTheFactor) {
    type("distanceEdit", "0.001");
    EXPECT_FLOAT_EQ(viewer.doc.distanceFactor, 0.001f);
    find<QLineEdit>("distanceEdit")->clear();
    EXPECT_FLOAT_EQ(viewer.doc.distanceFactor, 0.001f); // empty: unchanged
    type("distanceEdit", "-5");
    EXPECT_FLOAT_EQ(viewer.doc.distanceFactor, 0.001f); // "-" is no number yet, -5 is ignored
    type("distanceEdit", "abc");
    EXPECT_FLOAT_EQ(viewer.doc.distanceFactor, 0.001f); // no number: unchanged
    type("distanceEdit", "0");
    EXPECT_EQ(viewer.doc.distanceFactor, 0.0f);
}

TEST_F(PanelGui, FailedListLoadKeepsTheList) {
    loadPair();
    click("createButton");
    shell.filePath = kData + "/broken.lmt";
    // True although the load fails: the failure shows as a box owned by the view, and the log
    // reports the one record that stayed.
    ASSERT_TRUE(runChosenFile(FileDialogKind::OpenMt, window->fileContext()));
    window->panel()->refreshPanel(1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "File Open Error");
    EXPECT_EQ(messages.shown[0].owner, MessageOwner::View);
    ASSERT_EQ(viewer.doc.MTList.size(), 1u);
    EXPECT_EQ(find<QListWidget>("mtListBox")->count(), 1);
    EXPECT_EQ(text("nameLabel"), "head_smile");
    EXPECT_NE(shell.infoText.find("*** Load MTList ***\r\nNum MT: 1\r\n"), std::string::npos);
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

TEST_F(PanelGui, SwitchesApplyAgain) {
    loadPair();
    click("createButton");
    type("weightEdit", "1");
    click("applyButton");
    // The first vertex the record moves, at full weight. With one record on the same mesh neither
    // switch changes the result, so this position must come out the same after both clicks.
    const Vector3 moved = viewer.doc.model2.positions[viewer.doc.MTList[0].indices[0]];
    click("byPositionCheck");
    EXPECT_TRUE(viewer.doc.MTList[0].byPosition);
    EXPECT_TRUE(find<QCheckBox>("byPositionCheck")->isChecked());
    // Same mesh, same places: by position moves the same vertices as by index.
    EXPECT_EQ(viewer.doc.model2.positions[viewer.doc.MTList[0].indices[0]], moved);
    click("selectedOnlyCheck");
    EXPECT_FALSE(viewer.doc.selectedOnly);
    EXPECT_FALSE(find<QCheckBox>("selectedOnlyCheck")->isChecked());
    EXPECT_EQ(viewer.doc.model2.positions[viewer.doc.MTList[0].indices[0]], moved);
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

TEST_F(PanelGui, MenusAndWindowActivationAreNoListNotification) {
    loadPair();
    click("createButton");
    type("weightEdit", "0.57");
    click("applyButton");
    viewer.doc.MTList[0].weight = 0.25f; // what a real notification would show and apply
    auto* list = find<QListWidget>("mtListBox");
    // Four events: losing and gaining focus, each for a popup and for a window change. If one were
    // taken as a notification, the edit would turn from 0.57 to 0.25.
    for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason})
        for (QEvent::Type type : {QEvent::FocusOut, QEvent::FocusIn}) {
            QFocusEvent event(type, reason);
            QApplication::sendEvent(list, &event);
        }
    EXPECT_EQ(text("weightEdit"), "0.57");
    EXPECT_FLOAT_EQ(viewer.doc.MTList[0].weight, 0.25f);
    // Focus lost by Tab does count, which shows that the checks above could notice a notification:
    // the record's 0.25 appears, with the trackbar at 0.25 * 20 = 5.
    QFocusEvent lost(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(list, &lost);
    EXPECT_EQ(text("weightEdit"), "0.25");
    EXPECT_EQ(find<QSlider>("weightTrackbar")->value(), 5);
}

TEST_F(PanelGui, ALoadThroughADialogLeavesNoMorphTargetsApplied) {
    loadPair();
    click("createButton");
    ASSERT_TRUE(viewer.doc.mtApplied);
    // The dialog takes the activation from the list and gives it back after the load.
    auto* list = find<QListWidget>("mtListBox");
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(list, &out);
    // Loads into model 2, the current slot since the creation, between the two focus events as a
    // load through a dialog would. If the returning focus applied the list, mtApplied would be set
    // again and creating would be grey.
    drop(kExamples + "/head_smile.obj");
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(list, &in);
    EXPECT_FALSE(viewer.doc.mtApplied);
    EXPECT_TRUE(enabled("createButton"));
}

} // namespace
} // namespace kalvex
