// The commands of the menu "モーフ(&M)" without widgets, and the list history around them.
#include "morph/application.h"
#include "morph/creation.h"
#include "morph/window_document.h"
#include "shell/file_commands.h"
#include "shell/list_edits.h"
#include "shell/panel_actions.h"
#include "support/command_shell.h"
#include "support/recorders.h"

#include <functional>
#include <gtest/gtest.h>

namespace kalvex {
namespace {

// Drives the list commands through a Shell that has no widgets and checks the record list, the
// selection, the command availability and the information text they leave behind. The tests load a
// base head as model 1 and a smiling one as model 2, then create a first record from the pair.
// Edits act on the selected record, so the order of calls decides what each later call works on.
// Undo and redo are judged by the restored list and selection, and a refused edit must return
// false.
const std::string kData = KALVEX_TEST_DATA;
const std::string kExamples = KALVEX_EXAMPLES;

// Bundles the fixture with short helpers. A failed ASSERT inside create() only leaves create(), so
// the calling test runs on after it.
struct Shell : test::CommandShell {
    // As the panel's "MT作成" does.
    void create() { ASSERT_TRUE(createMT(viewer, view)); }
    bool available(ListEdit edit) const { return listEditAvailable(viewer, edit); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const MorphTarget& record : viewer.MTList)
            out.push_back(record.name);
        return out;
    }
};

// Keeps a copy of list and selection after each step, then walks the history to both ends and
// compares with those copies.
TEST(ListEdits, UndoAndRedoRestoreTheExactListAfterEveryStep) {
    Shell s;
    ASSERT_TRUE(s.load(kExamples + "/head.obj", Slot::Model1));
    ASSERT_TRUE(s.load(kExamples + "/head_smile.obj", Slot::Model2));
    // State 0 is the list before any edit. The last undo is compared with it, so it must be taken
    // before the first step runs.
    std::vector<ListSnapshot> states = {{s.viewer.MTList, s.viewer.selectedMT}};
    // The lambdas return void because ASSERT macros need that. Nine steps give ten states, 0 to 9.
    const std::vector<std::function<void()>> steps = {
        [&] { s.create(); },
        [&] { ASSERT_TRUE(duplicateSelectedMT(s.context)); },
        [&] { ASSERT_TRUE(mirrorSelectedMT(s.context)); },
        [&] { ASSERT_TRUE(splitSelectedMT(s.context, 0.1f)); },
        [&] { ASSERT_TRUE(moveSelectedMT(s.context, -1)); },
        [&] {
            ASSERT_TRUE(renameSelectedMT(s.context, "smile_L"));
            // The state is copied after this call, so redoing the rename must give the list as the
            // weight move left it, and the number of undos must stay one per step.
            applyWeight(s.viewer, s.view, 1.0f); // a weight moves, no step of its own
        },
        [&] { ASSERT_TRUE(addCurrentShapeMT(s.context)); },
        [&] { ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt")); },
        [&] {
            deleteSelectedMT(s.viewer, s.view); // the panel's "MT削除"
        },
    };
    for (const auto& step : steps) {
        step();
        states.push_back({s.viewer.MTList, s.viewer.selectedMT});
    }
    // Create, duplicate and mirror add one record each and split adds two. The move lifts the left
    // half above the mirrored record, which is why smile_L stands third. Nothing of the rename
    // shows in the right half.
    EXPECT_EQ(s.names(),
              (std::vector<std::string>{"head_smile", "head_smile 2", "smile_L",
                                        "head_smile 2_mirror", "head_smile 2_mirror_R", "Mix"}));
    // The second round shows that walking back and forth does not wear down or alter the history.
    for (int round = 0; round < 2; ++round) {
        // The test reads k before lowering it, so with ten states the body sees 8 down to 0 and
        // the unsigned counter never wraps inside it.
        for (size_t k = states.size() - 1; k-- > 0;) {
            ASSERT_TRUE(undoListEdit(s.context)) << k;
            EXPECT_EQ(s.viewer.MTList, states[k].list) << k;
            EXPECT_EQ(s.viewer.selectedMT, states[k].selected) << k;
        }
        EXPECT_FALSE(s.available(ListEdit::Undo));
        for (size_t k = 1; k < states.size(); ++k) {
            ASSERT_TRUE(redoListEdit(s.context)) << k;
            EXPECT_EQ(s.viewer.MTList, states[k].list) << k;
            EXPECT_EQ(s.viewer.selectedMT, states[k].selected) << k;
        }
        EXPECT_FALSE(s.available(ListEdit::Redo));
    }
    // A model 1 load is not undone, and the records' mesh is gone: the history goes with it.
    ASSERT_TRUE(s.load(kExamples + "/head.obj", Slot::Model1));
    EXPECT_FALSE(s.available(ListEdit::Undo));
}

TEST(ListEdits, AnEmptiedListPutsMtAppliedBackToModel1) {
    Shell s;
    ASSERT_TRUE(s.load(kExamples + "/head.obj", Slot::Model1));
    ASSERT_TRUE(s.load(kExamples + "/head_smile.obj", Slot::Model2));
    s.create();
    applyWeight(s.viewer, s.view, 1.0f);
    // Without this check the comparison after the undo could pass on a model 2 that had never been
    // deformed.
    ASSERT_NE(s.viewer.model2.positions, s.viewer.model1.positions);
    ASSERT_TRUE(undoListEdit(s.context));
    EXPECT_TRUE(s.viewer.MTList.empty());
    EXPECT_EQ(s.viewer.model2.name, "MT_Applied");
    EXPECT_EQ(s.viewer.model2.positions, s.viewer.model1.positions);
    ASSERT_TRUE(redoListEdit(s.context));
    EXPECT_EQ(s.names(), (std::vector<std::string>{"head_smile"}));
}

TEST(ListEdits, CommandsGreyWhenTheyCannotAct) {
    Shell s;
    // With nothing loaded there is no record, no history and no mix, so all nine commands must be
    // off.
    for (ListEdit edit :
         {ListEdit::Undo, ListEdit::Redo, ListEdit::Rename, ListEdit::Duplicate, ListEdit::MoveUp,
          ListEdit::MoveDown, ListEdit::Mirror, ListEdit::Split, ListEdit::Combine})
        EXPECT_FALSE(s.available(edit)) << static_cast<int>(edit);
    ASSERT_TRUE(s.load(kExamples + "/head.obj", Slot::Model1));
    ASSERT_TRUE(s.load(kExamples + "/head_smile.obj", Slot::Model2));
    EXPECT_FALSE(s.available(ListEdit::Combine)); // model 2 is a loaded mesh, not a mix
    s.create();
    for (ListEdit edit : {ListEdit::Undo, ListEdit::Rename, ListEdit::Duplicate, ListEdit::Mirror,
                          ListEdit::Split, ListEdit::Combine})
        EXPECT_TRUE(s.available(edit)) << static_cast<int>(edit);
    // A single record has no neighbour to change places with in either direction.
    EXPECT_FALSE(s.available(ListEdit::MoveUp));
    EXPECT_FALSE(s.available(ListEdit::MoveDown));
    // The copy goes below its source and becomes the selection, so it is last of two: up is
    // possible, down is not.
    ASSERT_TRUE(duplicateSelectedMT(s.context));
    EXPECT_TRUE(s.available(ListEdit::MoveUp));
    EXPECT_FALSE(s.available(ListEdit::MoveDown));
    EXPECT_FALSE(moveSelectedMT(s.context, 1));
    // A record of another mesh cannot be mirrored or split by index on this one.
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    EXPECT_FALSE(s.available(ListEdit::Mirror));
    EXPECT_FALSE(s.available(ListEdit::Split));
    EXPECT_FALSE(mirrorSelectedMT(s.context));
}

TEST(ListEdits, ReportsGoToTheInformationLog) {
    Shell s;
    ASSERT_TRUE(s.load(kExamples + "/head.obj", Slot::Model1));
    ASSERT_TRUE(s.load(kExamples + "/head_smile.obj", Slot::Model2));
    s.create();
    // Drops what loading and creating wrote, so the comparison below sees only the two reports.
    s.shell.infoText.clear();
    ASSERT_TRUE(mirrorSelectedMT(s.context));
    ASSERT_TRUE(splitSelectedMT(s.context, 0.0f));
    // The partner counts cover the whole mesh, 2721 + 0 + 0 = 2721. With a split width of 0 the
    // halves add up to the mirrored record, 137 + 137 = 274.
    EXPECT_EQ(s.shell.infoText, "*** Mirror MT ***\r\nhead_smile_mirror: 274/2721\r\n"
                                "Mirror partners: 2721, by surface: 0, none: 0\r\n\r\n"
                                "*** Split MT ***\r\nhead_smile_mirror_L: 137/2721\r\n"
                                "head_smile_mirror_R: 137/2721\r\n\r\n");
    EXPECT_EQ(s.viewer.selectedMT, 2); // the first new record, after the mirrored one
}

TEST(ListEdits, RenameRefusesLineBreaksAndKeepsTheSameName) {
    Shell s;
    ASSERT_TRUE(s.load(kExamples + "/head.obj", Slot::Model1));
    ASSERT_TRUE(s.load(kExamples + "/head_smile.obj", Slot::Model2));
    s.create();
    EXPECT_FALSE(renameSelectedMT(s.context, "two\nlines"));
    // A rename to the present name counts as no edit and returns false, just like the refused line
    // break.
    EXPECT_FALSE(renameSelectedMT(s.context, "head_smile"));
    EXPECT_EQ(s.names(), (std::vector<std::string>{"head_smile"}));
    // Had either rename left a step, this undo would consume that one and Undo would still be
    // available afterwards.
    ASSERT_TRUE(undoListEdit(s.context)); // only the creation is there to undo
    EXPECT_FALSE(s.available(ListEdit::Undo));
}

} // namespace
} // namespace kalvex
