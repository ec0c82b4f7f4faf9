// The menu "モーフ(&M)" through the real widgets: its items, greying, dialogs and shortcuts.
#include "app/main_menu.h"
#include "gui_fixture.h"

#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>

namespace kalvex {
namespace {

// Adds to the main window fixture what the menu tests share: opening the menu, a starting document
// with one morph target, and readings of the list box and the information pane. A test triggers a
// command and then compares the rows, the selected row or the end of the pane, so the document and
// what the panel shows are checked together.
class MorphMenuGui : public GuiTest {
protected:
    void openMorphMenu() { openAndClose(find<QMenu>("morphMenu")); }
    // Loads head.obj and head_smile.obj and creates one record, head_smile, at row 0. The fatal
    // check returns from this helper alone; the calling test goes on after a failure here.
    void loadAndCreate() {
        loadPair();
        click("createButton");
        ASSERT_EQ(viewer.doc.MTList.size(), 1u);
    }
    std::vector<std::string> listBoxRows() {
        auto* box = find<QListWidget>("mtListBox");
        std::vector<std::string> rows;
        for (int row = 0; row < box->count(); ++row)
            rows.push_back(box->item(row)->text().toStdString());
        return rows;
    }
    int currentRow() { return find<QListWidget>("mtListBox")->currentRow(); }
    // The pane's text has plain \n line ends, unlike shell.infoText with its \r\n, so the expected
    // tails are written with \n. The size is compared first because the subtraction is unsigned:
    // with a pane shorter than the tail it would wrap round to a huge position and compare would
    // throw.
    bool paneEndsWith(const std::string& tail) {
        const std::string pane = paneText();
        return pane.size() >= tail.size() &&
               pane.compare(pane.size() - tail.size(), tail.size(), tail) == 0;
    }
};

TEST_F(MorphMenuGui, SitsBetweenViewAndHelpWithItsItemsInOrder) {
    std::vector<std::string> titles;
    for (QAction* action : window->menuBar()->actions())
        titles.push_back(action->text().toStdString());
    EXPECT_EQ(titles,
              (std::vector<std::string>{"ファイル(&F)", "表示(&V)", "モーフ(&M)", "ヘルプ(&H)"}));
    std::vector<std::string> items;
    for (QAction* action : find<QMenu>("morphMenu")->actions())
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    EXPECT_EQ(items,
              (std::vector<std::string>{"元に戻す(&U)", "やり直し(&R)", "-", "名前の変更(&N)...",
                                        "複製(&D)", "削除(&E)", "上へ移動(&P)", "下へ移動(&W)", "-",
                                        "左右反転したMTを追加(&M)", "左右に分割(&S)...",
                                        "現在の形からMTを作成(&C)", "-", "別の形状へ転送(&T)...",
                                        "別のキャラクターへリターゲット(&G)...",
                                        "別のキャラクターへラップ(&L)...", "ランドマーク(&K)..."}));
    EXPECT_EQ(command(Command::UndoList)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    // Compared as a list, so both redo keys must be there and Ctrl+Y must stay first, the one Qt
    // shows in the menu.
    EXPECT_EQ(command(Command::RedoList)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")),
                                   QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
}

TEST_F(MorphMenuGui, ItemsGreyUntilTheyCanAct) {
    // With no record, the commands 32920 to 32929 are grey. The menu is opened first because
    // opening it refreshes the greying.
    openMorphMenu();
    for (int id = 32920; id <= 32929; ++id)
        EXPECT_FALSE(command(id)->isEnabled()) << id;
    loadAndCreate();
    // Undo is live at once, for its shortcut, without the menu being opened.
    EXPECT_TRUE(command(Command::UndoList)->isEnabled());
    openMorphMenu();
    for (Command id : {Command::UndoList, Command::RenameMT, Command::DuplicateMT,
                       Command::MirrorMT, Command::SplitMT, Command::CombineMT})
        EXPECT_TRUE(command(id)->isEnabled()) << static_cast<int>(id);
    // Nothing has been undone, so there is nothing to redo, and a single record is both first and
    // last, so it can move neither way.
    for (Command id : {Command::RedoList, Command::MoveMTUp, Command::MoveMTDown})
        EXPECT_FALSE(command(id)->isEnabled()) << static_cast<int>(id);
    // The copy goes in below its source and becomes the selected one, row 1 of rows 0 and 1: it
    // can go up but not down. These marks change without the menu being opened.
    command(Command::DuplicateMT)->trigger();
    EXPECT_TRUE(command(Command::MoveMTUp)->isEnabled());
    EXPECT_FALSE(command(Command::MoveMTDown)->isEnabled());
    find<QListWidget>("mtListBox")->setCurrentRow(0);
    openMorphMenu();
    EXPECT_FALSE(command(Command::MoveMTUp)->isEnabled());
    EXPECT_TRUE(command(Command::MoveMTDown)->isEnabled());
}

TEST_F(MorphMenuGui, CommandsRefreshThePanelAndThePane) {
    loadAndCreate();
    command(Command::DuplicateMT)->trigger();
    EXPECT_EQ(listBoxRows(), (std::vector<std::string>{"head_smile", "head_smile 2"}));
    EXPECT_EQ(currentRow(), 1);
    EXPECT_EQ(text("nameLabel"), "head_smile 2");
    EXPECT_TRUE(paneEndsWith("*** Duplicate MT ***\nhead_smile 2: 274/2721\n\n"));

    command(Command::MoveMTUp)->trigger();
    EXPECT_EQ(listBoxRows(), (std::vector<std::string>{"head_smile 2", "head_smile"}));
    EXPECT_EQ(currentRow(), 0);
    command(Command::MoveMTDown)->trigger();
    EXPECT_EQ(currentRow(), 1);

    // Back to head_smile, so that the mirrored record must land at row 1, between the two; added
    // at the end it would be row 2.
    find<QListWidget>("mtListBox")->setCurrentRow(0);
    command(Command::MirrorMT)->trigger(); // after the selected record
    EXPECT_EQ(listBoxRows(),
              (std::vector<std::string>{"head_smile", "head_smile_mirror", "head_smile 2"}));
    EXPECT_EQ(currentRow(), 1);
    EXPECT_TRUE(paneEndsWith("*** Mirror MT ***\nhead_smile_mirror: 274/2721\n"
                             "Mirror partners: 2721, by surface: 0, none: 0\n\n"));

    find<QSlider>("weightTrackbar")->setValue(10); // the mix shown now: half the mirrored smile
    command(Command::CombineMT)->trigger();
    EXPECT_EQ(listBoxRows().back(), "Mix");
    EXPECT_EQ(currentRow(), 3);
    EXPECT_EQ(viewer.doc.MTList[3].target, "Mix");
    // The trackbar runs from 0 to 20, so 10 is a weight of 0.5, and the mix stores the offsets of
    // record 1 at half their size. One y offset is compared, with a tolerance for rounding.
    EXPECT_NEAR(viewer.doc.MTList[3].deltas[0].y, viewer.doc.MTList[1].deltas[0].y * 0.5f, 1e-6);
    // The new record shows at weight 0, as a created one does: the shape now is model 1's.
    command(Command::CombineMT)->trigger();
    EXPECT_EQ(listBoxRows().size(), 4u);
    EXPECT_TRUE(paneEndsWith("*** Combine MT ***\nNothing kept; no record added\n\n"));
    // Full weight on the selected Mix gives a shape that differs from model 1 again, so a record
    // is added; the name Mix is taken, so the new one gets a number.
    find<QSlider>("weightTrackbar")->setValue(20);
    command(Command::CombineMT)->trigger();
    EXPECT_EQ(listBoxRows().back(), "Mix 2");
}

TEST_F(MorphMenuGui, RenameAsksWithTheCurrentName) {
    loadAndCreate();
    std::string shown;
    // Set up before the trigger, which does not return until the dialog has closed; the watch's
    // timer runs inside the dialog's own event loop.
    whenModal(window.get(), [&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        shown = edit->text().toStdString();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("smile_"));
        edit->insert(QString::fromUtf8("左")); // the test keyboard types ASCII only
        QTest::keyClick(edit, Qt::Key_Return);
    });
    command(Command::RenameMT)->trigger();
    EXPECT_EQ(shown, "head_smile");
    EXPECT_EQ(viewer.doc.MTList[0].name, "smile_左");
    EXPECT_EQ(listBoxRows(), (std::vector<std::string>{"smile_左"}));
    EXPECT_EQ(text("nameLabel"), "smile_左");

    whenModal(window.get(), [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    command(Command::RenameMT)->trigger();
    EXPECT_EQ(viewer.doc.MTList[0].name, "smile_左");
}

TEST_F(MorphMenuGui, SplitAsksForTheBandWidth) {
    loadAndCreate();
    // Starts at a value the check below rejects, so a dialog that never came up cannot pass.
    double offered = -1;
    whenModal(window.get(), [&](QWidget* dialog) {
        auto* box = dialog->findChild<QDoubleSpinBox*>();
        ASSERT_NE(box, nullptr);
        offered = box->value();
        QTest::keyClick(box, Qt::Key_Return);
    });
    command(Command::SplitMT)->trigger();
    EXPECT_DOUBLE_EQ(offered, 0.1);
    EXPECT_EQ(listBoxRows(),
              (std::vector<std::string>{"head_smile", "head_smile_L", "head_smile_R"}));
    // Both halves go in below their source, and the selection moves to the first of them.
    EXPECT_EQ(currentRow(), 1);
    EXPECT_NE(paneText().find("*** Split MT ***\nhead_smile_L: "), std::string::npos);

    whenModal(window.get(), [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    command(Command::SplitMT)->trigger();
    EXPECT_EQ(viewer.doc.MTList.size(), 3u);
}

TEST_F(MorphMenuGui, CtrlZAndCtrlYUndoAndRedo) {
    loadAndCreate();
    command(Command::DuplicateMT)->trigger();
    // Window shortcuts act in the active window only.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* box = find<QListWidget>("mtListBox");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(listBoxRows(), (std::vector<std::string>{"head_smile"}));
    EXPECT_TRUE(paneEndsWith("*** Undo ***\nhead_smile: 274/2721\nNum MT: 1\n\n"));
    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(listBoxRows(), (std::vector<std::string>{"head_smile", "head_smile 2"}));
    EXPECT_EQ(currentRow(), 1);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); // before MT作成: an empty list
    EXPECT_TRUE(listBoxRows().empty());
    EXPECT_EQ(text("nameLabel"), "");
    // The second redo key brings back one step, the created record, and not the copy as well.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(listBoxRows(), (std::vector<std::string>{"head_smile"}));
    // The panel's own deletion is undone too.
    click("deleteButton");
    EXPECT_TRUE(viewer.doc.MTList.empty());
    command(Command::UndoList)->trigger();
    EXPECT_EQ(listBoxRows(), (std::vector<std::string>{"head_smile"}));
}

} // namespace
} // namespace kalvex
