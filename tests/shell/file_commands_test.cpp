/*
 * The commands behind the window's file actions are run against a stand-alone shell whose view and
 * message boxes are recorders, so a test can read back which boxes appeared and what the view was
 * asked to do. A test puts the shell into a known state, often with leftovers that a command
 * should clear or keep, runs the command on a data or scratch file, and then checks model, list,
 * messages and disk. The same files also arrive through the routes for dialogs, dropped files and
 * startup files, which show different boxes and report back in different ways. Messages pile up
 * within one shell, so some tests empty them between steps.
 */
#include "exchange/gltf_export.h"
#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "formats/omt_format.h"
#include "morph/window_document.h"
#include "shell/chosen_files.h"
#include "shell/file_commands.h"
#include "shell/gltf_command.h"
#include "shell/import_command.h"
#include "shell/landmark_editor.h"
#include "shell/list_edits.h"
#include "shell/startup_files.h"
#include "shell/transfer_command.h"
#include "shell/wrap_command.h"
#include "support/command_shell.h"
#include "support/recorders.h"
#include "support/scratch.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

namespace kalvex {
namespace {

// Has no slash at the end, so each use adds its own.
const std::string kData = KALVEX_TEST_DATA;
const std::string kExamples = KALVEX_EXAMPLES;

using Shell = test::CommandShell;

using test::slurp;

TEST(LoadObj, FillsTheCurrentSlotAndPreparesIt) {
    Shell s;
    s.viewer.currentSlot = Slot::Model2;
    // A leftover pick in the second model and an applied morph target, both of which refer to the
    // mesh about to be replaced. The checks below want them gone after the load.
    s.viewer.selection[1].names[1] = pickName(PickKind::Point);
    s.viewer.mtApplied = true;
    EXPECT_TRUE(s.load(kData + "/plane.obj"));
    EXPECT_EQ(s.viewer.model2.positions.size(), 4u);
    EXPECT_TRUE(s.viewer.model1.positions.empty());
    EXPECT_EQ(s.viewer.model2.name, "plane.obj");
    // Face normals and vertex links are derived from the mesh, one entry per face and one per
    // vertex. Finding 1 and 4 of them for a single quad shows that the load also prepared the
    // model for display.
    EXPECT_EQ(s.viewer.model2.faceNormals.size(), 1u);
    EXPECT_EQ(s.viewer.model2.vertexLinks.size(), 4u);
    EXPECT_TRUE(s.viewer.selection[1].empty());
    EXPECT_FALSE(s.viewer.mtApplied);
    EXPECT_TRUE(s.viewer.rebuildApplied);
    EXPECT_EQ(s.view.count("followModelCentre"), 1);
    EXPECT_EQ(s.view.count("deleteDisplayLists"), 1);
    // Only a lower bound, since how often the view is redrawn does not matter as long as it
    // happens; the two counts above are exact.
    EXPECT_GE(s.view.count("redraw"), 1);
    EXPECT_TRUE(s.messages.shown.empty());
}

// One file that cannot be loaded and the box it should lead to.
struct RefusedLoad {
    const char* file;
    const char* text;
    const char* detail; // the line below the text, "$" standing for the file's path
};

// Replaces the first "$" and no other. The pattern must contain one: without it `find` gives npos,
// and `replace` throws std::out_of_range for that position.
std::string withPath(std::string pattern, const std::string& path) {
    return pattern.replace(pattern.find('$'), 1, path);
}

class LoadObjRefused : public testing::TestWithParam<RefusedLoad> {};

TEST_P(LoadObjRefused, KeepsTheModelButStillFollowsUp) {
    Shell s;
    ASSERT_TRUE(s.load(kData + "/plane.obj"));
    // The state is disturbed on purpose before the refused load. Clearing the face normals makes
    // it visible whether preparation runs again, and the pick and the applied flag show which
    // parts of the state a refusal touches.
    s.viewer.mtApplied = true;
    s.viewer.selection[0].names[1] = pickName(PickKind::Face);
    s.viewer.model1.faceNormals.clear();
    EXPECT_FALSE(s.load(kData + "/" + GetParam().file));
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, GetParam().text);
    EXPECT_EQ(s.messages.shown[0].caption, "Error");
    EXPECT_EQ(s.messages.shown[0].owner, MessageOwner::View);
    EXPECT_EQ(s.messages.shown[0].detail,
              withPath(GetParam().detail, kData + "/" + GetParam().file));
    EXPECT_EQ(s.viewer.model1.name, "plane.obj");
    // The pick survives because the mesh it refers to is still there, unlike after a successful
    // load into the slot, which empties the selection.
    EXPECT_EQ(s.viewer.selection[0].kind(), PickKind::Face);
    EXPECT_FALSE(s.viewer.mtApplied);
    EXPECT_EQ(s.viewer.model1.faceNormals.size(), 1u); // prepared again
    // The counts cover both loads of this test. Following the centre happens once for each, so 2.
    // The display lists are deleted once in total, which is the share of the successful first
    // load, so the refused one adds nothing.
    EXPECT_EQ(s.view.count("followModelCentre"), 2);
    EXPECT_EQ(s.view.count("deleteDisplayLists"), 1);
}

// Three different reasons for a refusal: content the reader rejects, with the line number in the
// detail, a file that is not there, and an existing file whose extension the command does not
// take. The last one is reported with the bare path.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadObjRefused,
    testing::Values(RefusedLoad{"broken.obj", "ファイル読み込みに失敗しました。",
                                "$:2: unsupported statement \"vp\""},
                    RefusedLoad{"missing.obj", "ファイル読み込みに失敗しました。",
                                "cannot open $: No such file or directory"},
                    RefusedLoad{"lift.omt", "未対応の拡張子のファイルです。", "$"}));

TEST(LoadObj, FacesLeftOutAreToldInABoxAndTheLog) {
    Shell s;
    // The load counts as a success although a box appears, because the faces that could be used
    // are in the model. The box is a notice, with a caption other than "Error".
    EXPECT_TRUE(s.load(kData + "/stray_face.obj"));
    EXPECT_EQ(s.viewer.model1.faces.size(), 1u);
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, kPartialLoadText);
    EXPECT_EQ(s.messages.shown[0].caption, "注意");
    EXPECT_NE(s.messages.shown[0].detail.find("stray_face.obj"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the log text begins with "Warning: ".
    EXPECT_EQ(s.shell.infoText.rfind("Warning: ", 0), 0u);
}

TEST(LoadObj, CapitalExtensionLoads) {
    test::ScratchFolder scratch;
    const auto& dir = scratch.path();
    // The copy really has the capital name on disk, so the path also opens on a file system that
    // distinguishes case.
    std::filesystem::copy_file(kData + "/plane.obj", dir / "PLANE.OBJ");
    Shell s;
    EXPECT_TRUE(s.load((dir / "PLANE.OBJ").string()));
}

// The commands share one signature, so a table can hold them as function pointers and one test
// body can run them all.
struct CommandCase {
    const char* command;
    bool (*run)(FileCommandContext&, const std::string&);
    const char* file;
};

class NothingToSave : public testing::TestWithParam<CommandCase> {};

// An empty model, and a list whose selected record has no displacement.
TEST_P(NothingToSave, SaysSoAndWritesNothing) {
    Shell s;
    // One default record makes the list non-empty. A check for an empty list alone would therefore
    // not be enough: the commands must look at whether a record has displacements. No model is
    // loaded either, which covers the OBJ case.
    s.viewer.MTList.resize(1);
    test::ScratchFolder scratch;
    EXPECT_FALSE(GetParam().run(s.context, scratch.file(GetParam().file)));
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "No Data Exist.");
    EXPECT_EQ(s.messages.shown[0].caption, "Error");
    EXPECT_EQ(s.messages.shown[0].detail, "");
    // The refusal has to come before the output file is opened; otherwise an empty file would be
    // left behind.
    EXPECT_EQ(scratch.entryCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Commands, NothingToSave,
                         testing::Values(CommandCase{"saveObj", saveObj, "out.obj"},
                                         CommandCase{"saveMorphTarget", saveMorphTarget, "a.omt"},
                                         CommandCase{"saveMorphTargetList", saveMorphTargetList,
                                                     "a.lmt"},
                                         CommandCase{"exportGltfFile", exportGltfFile, "none.glb"}),
                         [](const auto& info) { return std::string(info.param.command); });

TEST(SaveObj, WritesTheCurrentSlot) {
    Shell s;
    ASSERT_TRUE(s.load(kData + "/plane.obj"));
    test::ScratchFolder scratch;
    const auto& dir = scratch.path();
    EXPECT_TRUE(saveObj(s.context, (dir / "out.obj").string()));
    // One quad written with corner numbers counted from 1, in their original order.
    EXPECT_NE(slurp(dir / "out.obj").find("f 1 2 3 4"), std::string::npos);
    EXPECT_TRUE(s.messages.shown.empty());
}

// `file`: one of another kind, there to be read or to be written over.
class FileCommandOtherExtension : public testing::TestWithParam<CommandCase> {};

// A command given a path of another kind says so, and reads and writes nothing.
TEST_P(FileCommandOtherExtension, IsRefusedInABox) {
    Shell s;
    // A model and a morph target are loaded first, so the save commands have something to save and
    // cannot stop at "No Data Exist." The wrong extension is then the only reason left for a
    // refusal.
    ASSERT_TRUE(s.load(kData + "/plane.obj"));
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    s.messages.shown.clear();
    test::ScratchFolder scratch;
    const auto& dir = scratch.path();
    const auto path = dir / GetParam().file;
    // A real file is placed at the chosen path. For a save command it is the file that could be
    // overwritten by mistake, and for a load command it is readable, so a refusal cannot be due to
    // a missing file.
    std::filesystem::copy_file(kData + "/" + GetParam().file, path);
    const std::string before = slurp(path);
    EXPECT_FALSE(GetParam().run(s.context, path.string()));
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "未対応の拡張子のファイルです。");
    EXPECT_EQ(s.messages.shown[0].caption, "Error");
    EXPECT_EQ(s.messages.shown[0].owner, MessageOwner::View);
    EXPECT_EQ(s.messages.shown[0].detail, path.string());
    EXPECT_EQ(slurp(path), before);
    // Only the copy made above may be in the folder, so no second file, such as a temporary one,
    // was left there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    EXPECT_EQ(s.viewer.model1.name, "plane.obj");
    ASSERT_EQ(s.viewer.MTList.size(), 1u);
    EXPECT_EQ(s.viewer.MTList[0].name, "lift");
}

// Each command gets a file that another command of the family handles. The two morph target
// formats are kept apart as well: the list commands refuse a single-target .omt.
INSTANTIATE_TEST_SUITE_P(
    Commands, FileCommandOtherExtension,
    testing::Values(CommandCase{"saveObj", saveObj, "lift.omt"},
                    CommandCase{"loadMorphTarget", loadMorphTarget, "plane.obj"},
                    CommandCase{"saveMorphTarget", saveMorphTarget, "plane.obj"},
                    CommandCase{"saveMorphTargetList", saveMorphTargetList, "lift.omt"},
                    CommandCase{"loadMorphTargetList", loadMorphTargetList, "lift.omt"}),
    [](const auto& info) { return std::string(info.param.command); });

struct DialogCase {
    FileDialogKind kind;
    const char* caption;
};

class ChosenFileOtherExtension : public testing::TestWithParam<DialogCase> {};

// A dialog's file of another kind is refused before any command runs, naming the file.
TEST_P(ChosenFileOtherExtension, IsRefusedInTheWindowsBox) {
    Shell s;
    ASSERT_TRUE(s.load(kData + "/plane.obj"));
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    s.messages.shown.clear();
    test::ScratchFolder scratch;
    // Just a path; no such file is created. The extension is judged from the name alone, and the
    // folder must still be empty afterwards.
    s.shell.filePath = scratch.file("chosen.txt");
    EXPECT_FALSE(runChosenFile(GetParam().kind, s.context));
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "ファイルの拡張子が正しくありません。");
    EXPECT_EQ(s.messages.shown[0].caption, GetParam().caption);
    // This box belongs to the main window, while the commands' own box for a wrong extension
    // belongs to the view. The owner therefore tells which of the two checks stopped the file.
    EXPECT_EQ(s.messages.shown[0].owner, MessageOwner::MainWindow);
    EXPECT_EQ(s.messages.shown[0].detail, s.shell.filePath);
    EXPECT_EQ(scratch.entryCount(), 0u);
    EXPECT_EQ(s.viewer.model1.name, "plane.obj");
    EXPECT_EQ(s.viewer.MTList.size(), 1u);
}

// The caption depends on the direction: the three dialogs that open a file speak of a failed load
// and the three that write one speak of a failed save. The text is the same for all six.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, ChosenFileOtherExtension,
    testing::Values(DialogCase{FileDialogKind::OpenObj, "ファイル読み込みに失敗"},
                    DialogCase{FileDialogKind::SaveObj, "ファイル保存に失敗"},
                    DialogCase{FileDialogKind::OpenMt, "ファイル読み込みに失敗"},
                    DialogCase{FileDialogKind::SaveMt, "ファイル保存に失敗"},
                    DialogCase{FileDialogKind::ExportGltf, "ファイル保存に失敗"},
                    DialogCase{FileDialogKind::ImportScene, "ファイル読み込みに失敗"}));

TEST(SaveObj, AFailedWriteSaysSoNamingTheFile) {
    Shell s;
    ASSERT_TRUE(s.load(kData + "/plane.obj"));
    test::ScratchFolder scratch;
    // The folder in this path does not exist, so the write itself fails. The extension is right
    // and a model is loaded, which takes the command past its earlier checks.
    const std::string path = (scratch.path() / "missing" / "out.obj").string();
    EXPECT_FALSE(saveObj(s.context, path));
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "File Save Error");
    EXPECT_EQ(s.messages.shown[0].caption, "Error");
    EXPECT_NE(s.messages.shown[0].detail.find(path), std::string::npos)
        << s.messages.shown[0].detail;
}

TEST(LoadMorphTarget, AppendsNamedAfterTheFileAndSelects) {
    Shell s;
    // One record is there beforehand, so appending can be told from replacing, and the new
    // record's index 1 from a default selection of 0.
    s.viewer.MTList.resize(1);
    EXPECT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    ASSERT_EQ(s.viewer.MTList.size(), 2u);
    EXPECT_EQ(s.viewer.MTList[1].name, "lift");
    EXPECT_EQ(s.viewer.MTList[1].basept, 4);
    // The largest delta has to be filled in by the load, as it belongs to the state of a record in
    // the window.
    EXPECT_FLOAT_EQ(s.viewer.MTList[1].maxDelta, 0.5f);
    EXPECT_EQ(s.viewer.selectedMT, 1);
    EXPECT_TRUE(s.viewer.rebuildApplied);
}

TEST(LoadMorphTarget, AFailedReadKeepsTheListButStillDropsTheLists) {
    Shell s;
    EXPECT_FALSE(loadMorphTarget(s.context, kData + "/missing.omt"));
    EXPECT_TRUE(s.viewer.MTList.empty());
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "File Open Error");
    EXPECT_TRUE(s.viewer.rebuildApplied);
    // A failed morph target load still deletes the display lists and sets the rebuild flag, in
    // contrast to a refused OBJ, which adds no deletion.
    EXPECT_EQ(s.view.count("deleteDisplayLists"), 1);
}

TEST(LoadMorphTargetList, AFailedReadKeepsTheList) {
    Shell s;
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    s.viewer.rebuildApplied = false;
    // A list load replaces what is there, so the old list may only go once the file has been read
    // in full. The record loaded before must therefore still be present.
    EXPECT_FALSE(loadMorphTargetList(s.context, kData + "/broken.lmt"));
    ASSERT_EQ(s.viewer.MTList.size(), 1u);
    EXPECT_EQ(s.viewer.MTList[0].name, "lift");
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "File Open Error");
    EXPECT_FALSE(s.messages.shown[0].detail.empty());
}

TEST(MorphTargetFiles, ListRoundTripReplacesTheList) {
    Shell s;
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    test::ScratchFolder scratch;
    const auto& dir = scratch.path();
    // The first call writes both records, and the second only the selected one.
    EXPECT_TRUE(saveMorphTargetList(s.context, (dir / "both.lmt").string()));
    EXPECT_TRUE(saveMorphTarget(s.context, (dir / "one.omt").string()));
    EXPECT_TRUE(std::filesystem::exists(dir / "one.omt"));

    // A second shell, so whatever the checks below find must have come from the file and not from
    // the state that was saved.
    Shell t;
    t.viewer.MTList.resize(3);
    // Points at the last of three records. The loaded list has only two, so keeping this value
    // would leave the selection past the end; the load has to set it back to 0.
    t.viewer.selectedMT = 2;
    EXPECT_TRUE(loadMorphTargetList(t.context, (dir / "both.lmt").string()));
    EXPECT_EQ(t.viewer.MTList.size(), 2u);
    EXPECT_EQ(t.viewer.selectedMT, 0);
    EXPECT_FLOAT_EQ(t.viewer.MTList[0].maxDelta, 0.5f);
    EXPECT_TRUE(t.messages.shown.empty());
}

TEST(StartupFiles, FirstTwoObjGoToTheTwoSlots) {
    // The plan has one entry for each argument, in the order given, and extensions count whatever
    // their case. Slots go to OBJ files by their order among the OBJ files: a.obj gets the first,
    // c.Obj the second although it is the third argument, and d.obj stays in the plan without a
    // slot.
    auto plan = planStartupFiles(
        {"a.obj", "b.OMT", "c.Obj", "d.obj", "e.lmt", "f.txt", "g.glb", "h.FBX", "i.gltf"});
    ASSERT_EQ(plan.size(), 9u);
    EXPECT_EQ(plan[0].kind, StartupKind::Obj);
    EXPECT_EQ(plan[0].slot, Slot::Model1);
    EXPECT_EQ(plan[1].kind, StartupKind::MorphTarget);
    EXPECT_EQ(plan[2].slot, Slot::Model2);
    EXPECT_EQ(plan[3].slot, std::nullopt);
    EXPECT_EQ(plan[4].kind, StartupKind::MorphTargetList);
    EXPECT_EQ(plan[5].kind, StartupKind::Unsupported);
    for (size_t k = 6; k < 9; ++k)
        EXPECT_EQ(plan[k].kind, StartupKind::Scene) << plan[k].path;
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

TEST(GltfExport, WritesModelOneWithTheList) {
    Shell s;
    ASSERT_TRUE(s.load(kData + "/plane.obj"));
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    test::ScratchFolder scratch;
    const auto& dir = scratch.path();
    // The dialog's choice reaches the command through this field, so setting it stands for picking
    // a file.
    s.shell.filePath = (dir / "plane.gltf").string();
    EXPECT_TRUE(runChosenFile(FileDialogKind::ExportGltf, s.context));
    // gtest evaluates the text after << only when the check fails. Then the list has an entry, so
    // indexing it is fine although it is empty in the passing case.
    EXPECT_TRUE(s.messages.shown.empty()) << s.messages.shown[0].detail;
    // In glTF, morph targets are stored under "targets" in a mesh primitive, so finding the word
    // shows that the list went out together with the mesh.
    EXPECT_NE(slurp(dir / "plane.gltf").find("\"targets\""), std::string::npos);
}

TEST(GltfExport, NothingToExport) {
    Shell s;
    EXPECT_FALSE(canExportGltf(s.viewer)); // and exportGltfFile says so (NothingToSave)
}

TEST(DropFiles, OneFileByExtensionTwoFilesWarn) {
    Shell s;
    // Two files at once are both left alone, even though each would be accepted by itself. The
    // path field stays empty, so nothing was started.
    EXPECT_EQ(dropFiles({kData + "/plane.obj", kData + "/lift.omt"}, s.context),
              PanelRefresh::None);
    EXPECT_TRUE(s.shell.filePath.empty());
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].caption, "注意");
    // A list is loaded as "MTデータの読み込み" loads it: a broken one is refused.
    EXPECT_EQ(dropFiles({kData + "/broken.lmt"}, s.context), PanelRefresh::AfterMt);
    EXPECT_EQ(s.shell.filePath, kData + "/broken.lmt");
    EXPECT_TRUE(s.viewer.MTList.empty());
    ASSERT_EQ(s.messages.shown.size(), 2u);
    EXPECT_EQ(s.messages.shown[1].text, "File Open Error");
    // Another file gets the box of the command line.
    EXPECT_EQ(dropFiles({kData + "/notes.txt"}, s.context), PanelRefresh::None);
    ASSERT_EQ(s.messages.shown.size(), 3u);
    EXPECT_EQ(s.messages.shown[2].text, "未対応の拡張子のファイルです。");
    EXPECT_EQ(s.messages.shown[2].caption, "Error");
    EXPECT_EQ(s.messages.shown[2].detail, kData + "/notes.txt");
    EXPECT_EQ(dropFiles({kData + "/lift.omt"}, s.context), PanelRefresh::AfterMt);
    EXPECT_EQ(dropFiles({kData + "/plane.obj"}, s.context), PanelRefresh::AfterObj);
    // Still three boxes, so neither of the last two drops added one.
    EXPECT_EQ(s.messages.shown.size(), 3u);
}

} // namespace
} // namespace kalvex

namespace kalvex {
namespace {

using test::planeScene;

TEST(ImportScene, FillsTheCurrentSlotAndReplacesTheList) {
    Shell s;
    // Two records are loaded beforehand. The single record found afterwards can then only mean
    // that the import replaced the list and did not append to it.
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    s.viewer.currentSlot = Slot::Model2;
    s.viewer.mtApplied = true;
    test::ScratchFolder scratch;
    s.shell.filePath = planeScene(scratch);
    EXPECT_TRUE(runChosenFile(FileDialogKind::ImportScene, s.context));
    EXPECT_TRUE(s.messages.shown.empty()) << s.messages.shown[0].detail;
    EXPECT_TRUE(s.viewer.model1.positions.empty());
    EXPECT_EQ(s.viewer.model2.positions.size(), 4u);
    EXPECT_EQ(s.viewer.model2.name, "plane.glb");
    EXPECT_EQ(s.viewer.model2.vertexLinks.size(), 4u); // prepared as a load prepares it
    EXPECT_FALSE(s.viewer.mtApplied);
    ASSERT_EQ(s.viewer.MTList.size(), 1u);
    EXPECT_EQ(s.viewer.MTList[0].name, "lift");
    // The scene carries a weight for its target, and the import keeps it. The record's source is
    // the scene file, not the .omt that a target of the same name was loaded from above.
    EXPECT_FLOAT_EQ(s.viewer.MTList[0].weight, 0.5f);
    EXPECT_EQ(s.viewer.MTList[0].source, "plane.glb");
    EXPECT_EQ(s.viewer.selectedMT, 0);
    EXPECT_EQ(s.shell.infoText.rfind("*** Import ***\r\nlift: ", 0), 0u) << s.shell.infoText;
}

TEST(ImportScene, AFileThatFailsKeepsModelAndList) {
    Shell s;
    ASSERT_TRUE(s.load(kData + "/plane.obj"));
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    test::ScratchFolder scratch;
    const auto& dir = scratch.path();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // import opens the file. A lone brace is incomplete JSON and makes the reader fail.
    std::ofstream(dir / "broken.gltf") << "{";
    s.shell.filePath = (dir / "broken.gltf").string();
    // True although nothing was imported: the answer says that the extension was accepted and the
    // command ran. The failure shows in the box. Below, a wrong extension gives false because no
    // command was started.
    EXPECT_TRUE(runChosenFile(FileDialogKind::ImportScene, s.context));
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "ファイル読み込みに失敗しました。");
    EXPECT_NE(s.messages.shown[0].detail.find("broken.gltf"), std::string::npos);
    EXPECT_EQ(s.viewer.model1.name, "plane.obj");
    EXPECT_EQ(s.viewer.MTList.size(), 1u);

    s.shell.filePath = kData + "/plane.obj";
    EXPECT_FALSE(runChosenFile(FileDialogKind::ImportScene, s.context));
    EXPECT_EQ(s.messages.shown.back().text, "ファイルの拡張子が正しくありません。");
}

TEST(ImportScene, AChangedListIsKeptOnRefusalAndUndoableOtherwise) {
    Shell s;
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    // Renaming marks the list as changed, and that is what makes the import ask before it replaces
    // anything.
    ASSERT_TRUE(renameSelectedMT(s.context, "mine"));
    s.viewer.currentSlot = Slot::Model2;
    test::ScratchFolder scratch;
    const std::string scene = planeScene(scratch);
    int asked = 0;
    bool replace = false;
    // Stands in for the question to the user. It counts how often it is asked and answers with the
    // current value of `replace`, which it holds by reference, so the test can change the answer
    // without setting a new function.
    s.context.mayReplaceChangedList = [&] {
        ++asked;
        return replace;
    };
    s.shell.filePath = scene;
    runChosenFile(FileDialogKind::ImportScene, s.context);
    EXPECT_EQ(asked, 1);
    // The refusal covers the whole import. The mesh must not go in alone, or the new model would
    // stand beside the old list.
    EXPECT_TRUE(s.viewer.model2.positions.empty()); // refused: nothing replaced
    ASSERT_EQ(s.viewer.MTList.size(), 1u);
    EXPECT_EQ(s.viewer.MTList[0].name, "mine");

    replace = true;
    s.shell.filePath = scene;
    runChosenFile(FileDialogKind::ImportScene, s.context);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(s.viewer.MTList[0].name, "lift");
    // The imported list counts as unchanged, so replacing it again would need no question, yet
    // undo is available and the user's renamed list is not lost.
    EXPECT_FALSE(s.viewer.listSession.modified());
    ASSERT_TRUE(s.viewer.listSession.canUndo());
}

TEST(ImportScene, DroppedAndStartupScenesImport) {
    Shell s;
    test::ScratchFolder scratch;
    const std::string scene = planeScene(scratch);
    EXPECT_EQ(dropFiles({scene}, s.context), PanelRefresh::AfterImport);
    EXPECT_EQ(s.viewer.model1.positions.size(), 4u);
    EXPECT_EQ(s.viewer.MTList.size(), 1u);
    // Emptied so that the record found after the second import cannot be left over from the first.
    s.viewer.MTList.clear();
    // A scene's entry has no slot of its own, unlike the first two OBJ files. The refresh value is
    // the same as for a dropped scene.
    EXPECT_EQ(openStartupFile({scene, StartupKind::Scene, std::nullopt}, s.context),
              PanelRefresh::AfterImport);
    EXPECT_EQ(s.viewer.MTList.size(), 1u);
}

// The list goes whole, a record without displacements as it is; the layer's refusals come in the
// box of the step that failed.
TEST(Transfer, CarriesTheWholeListAndBoxesTheLayersRefusals) {
    Shell s;
    ASSERT_TRUE(s.load(kData + "/plane.obj"));
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    // A default record with only a name and the plane's vertex count of 4, hence no displacements.
    // The transfer must neither drop it nor stop at it, so the written list has two records.
    s.viewer.MTList.push_back({});
    s.viewer.MTList[1].name = "empty";
    s.viewer.MTList[1].basept = 4;
    test::ScratchFolder scratch;
    const std::string list = scratch.file("carried.lmt");
    ASSERT_TRUE(transferListToFile(s.context, kData + "/plane.obj", list));
    MorphTargetList carried;
    ASSERT_TRUE(readMorphTargetFile(carried, list));
    ASSERT_EQ(carried.size(), 2u);
    EXPECT_EQ(carried[1].name, "empty");
    EXPECT_NE(s.shell.infoText.find("*** Transfer MT ***"), std::string::npos);
    // Warnings of a successful transfer go into the info text; no box is shown for them, as the
    // next check confirms.
    EXPECT_NE(s.shell.infoText.find("Warning: "), std::string::npos) << s.shell.infoText;
    EXPECT_TRUE(s.messages.shown.empty());

    // The extensions are right and the target can be read, so the transfer step itself refuses and
    // its own box appears, with the reason in the detail.
    s.viewer.distanceFactor = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(transferListToFile(s.context, kData + "/plane.obj", scratch.file("not.lmt")));
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "MTの転送に失敗しました。");
    EXPECT_EQ(s.messages.shown[0].detail.rfind("距離 must be a finite number", 0), 0u)
        << s.messages.shown[0].detail;
    // Made finite again, so the next failure can only come from the missing target. It gets the
    // box of the loading step instead.
    s.viewer.distanceFactor = 0.0001f;
    s.messages.shown.clear();
    EXPECT_FALSE(transferListToFile(s.context, kData + "/missing.obj", scratch.file("not.lmt")));
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "ファイル読み込みに失敗しました。");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("not.lmt")));
}

TEST(Transfer, AWrongExtensionNamesTheChosenFileAndWritesNothing) {
    Shell s;
    ASSERT_TRUE(s.load(kData + "/plane.obj"));
    ASSERT_TRUE(loadMorphTarget(s.context, kData + "/lift.omt"));
    test::ScratchFolder scratch;
    const std::string list = scratch.file("carried.lmt");
    // Each case has one wrong path and one right one. The caption tells whether the file to read
    // or the file to write was at fault, and the detail names that path.
    struct Case {
        std::string target, list, caption, detail;
    } cases[] = {
        {kData + "/plane.txt", list, "ファイル読み込みに失敗", kData + "/plane.txt"},
        {kData + "/plane.obj", scratch.file("carried.txt"), "ファイル保存に失敗",
         scratch.file("carried.txt")},
    };
    for (const Case& c : cases) {
        s.messages.shown.clear();
        EXPECT_FALSE(transferListToFile(s.context, c.target, c.list));
        ASSERT_EQ(s.messages.shown.size(), 1u);
        EXPECT_EQ(s.messages.shown[0].text, "ファイルの拡張子が正しくありません。");
        EXPECT_EQ(s.messages.shown[0].caption, c.caption);
        EXPECT_EQ(s.messages.shown[0].detail, c.detail);
    }
    EXPECT_EQ(scratch.entryCount(), 0u);
}

// The wrap's oracle: a head, the same head warped and remeshed, and 14 landmark pairs.
const std::string kWrapData = std::string(KALVEX_EXAMPLES) + "/../tests/wrap/data/wrap";

TEST(Wrap, FitsModel1OntoTheCharacterAndReports) {
    Shell s;
    ASSERT_TRUE(s.load(kWrapData + "/head.obj"));
    EXPECT_TRUE(canWrap(s.viewer));
    test::ScratchFolder scratch;
    const std::string fitted = scratch.file("head_fitted.obj");
    ASSERT_TRUE(
        wrapModelToFile(s.context, kWrapData + "/warped.obj", kWrapData + "/pairs.txt", fitted));
    EXPECT_TRUE(s.messages.shown.empty());
    CModel written;
    // The result is read back from disk, so the checks cover what was really written.
    ASSERT_TRUE(readObj(written, fitted));
    ASSERT_EQ(written.faces.size(), s.viewer.model1.faces.size());
    for (size_t f = 0; f < written.faces.size(); ++f)
        ASSERT_EQ(written.faces[f].positionIndices, s.viewer.model1.faces[f].positionIndices) << f;
    ASSERT_EQ(written.positions.size(), s.viewer.model1.positions.size());
    EXPECT_NE(written.positions, s.viewer.model1.positions);
    EXPECT_NE(s.shell.infoText.find("*** Wrap ***\r\nlandmarks: 14, residual RMS "),
              std::string::npos)
        << s.shell.infoText;
}

TEST(Wrap, RefusalsShowABoxAndWriteNothing) {
    Shell s;
    // Wrapping needs a model, and the shell has none yet.
    EXPECT_FALSE(canWrap(s.viewer));
    ASSERT_TRUE(s.load(kWrapData + "/head.obj"));
    test::ScratchFolder scratch;
    const std::string range = scratch.file("range.txt");
    test::spit(range, "0 0\n1 1\n2 4498\n");
    const std::string fitted = scratch.file("fitted.obj");
    // In order: a pair outside the mesh, a pairs file that does not exist, a target with the wrong
    // extension and an output with the wrong extension. Where no detail is given, the text is not
    // compared.
    struct Case {
        std::string target, pairs, fitted, text, detail;
    } cases[] = {
        {kWrapData + "/warped.obj", range, fitted, "ラップに失敗しました。",
         range + ":3: target vertex 4498 is out of range (warped.obj has 4498 vertices, "
                 "numbered from 0)"},
        {kWrapData + "/warped.obj", scratch.file("none.txt"), fitted,
         "ファイル読み込みに失敗しました。", ""},
        {kWrapData + "/pairs.txt", range, fitted, "ファイルの拡張子が正しくありません。",
         kWrapData + "/pairs.txt"},
        {kWrapData + "/warped.obj", range, scratch.file("fitted.txt"),
         "ファイルの拡張子が正しくありません。", scratch.file("fitted.txt")},
    };
    for (const Case& c : cases) {
        s.messages.shown.clear();
        // The third and fourth cases also carry the bad pairs file, yet the extension is what gets
        // reported. The extensions are therefore checked before the pairs are judged.
        EXPECT_FALSE(wrapModelToFile(s.context, c.target, c.pairs, c.fitted));
        ASSERT_EQ(s.messages.shown.size(), 1u);
        EXPECT_EQ(s.messages.shown[0].text, c.text);
        if (!c.detail.empty()) {
            EXPECT_EQ(s.messages.shown[0].detail, c.detail);
        }
    }
    // The pairs file was written by the test itself, so a count of 1 means that no case left an
    // output behind.
    EXPECT_EQ(scratch.entryCount(), 1u); // range.txt
}

TEST(Landmarks, PairsAreMadeOfThePointsPickedInEachModel) {
    Shell s;
    ASSERT_TRUE(s.load(kWrapData + "/head.obj", Slot::Model1));
    ASSERT_TRUE(s.load(kWrapData + "/warped.obj", Slot::Model2));
    LandmarkEditor editor;
    EXPECT_FALSE(editor.add());
    // One point is not enough; a pair needs one from each model.
    editor.notePick(Slot::Model1, 1331);
    EXPECT_FALSE(editor.canAdd());
    // A negative number stands for a click that hit no point, and it must not complete the pair.
    editor.notePick(Slot::Model2, -1); // no point picked
    EXPECT_FALSE(editor.canAdd());
    editor.notePick(Slot::Model2, 2825);
    EXPECT_EQ(editor.picked, (std::array<int32_t, 2>{1331, 2825}));
    ASSERT_TRUE(editor.add());
    editor.notePick(Slot::Model1, 1335);
    ASSERT_TRUE(editor.add()); // model 2's point is still the last one picked there
    EXPECT_EQ(editor.pairs, (LandmarkPairs{{1331, 2825, 0}, {1335, 2825, 0}}));
    // Pairs are numbered from 0, so with two of them 2 is one past the end and is refused.
    // Removing 1 then takes the second pair and leaves the first.
    EXPECT_FALSE(editor.remove(2));
    EXPECT_TRUE(editor.remove(1));

    test::ScratchFolder scratch;
    const std::string path = scratch.file("pairs.txt");
    ASSERT_TRUE(saveLandmarks(s.context, editor, path));
    // The file has a heading line and then one pair per line, counted from 0, so the numbers are
    // those that were picked, without a shift.
    EXPECT_EQ(test::slurp(path), "# SOURCE_VERTEX TARGET_VERTEX (0-based)\n1331 2825\n");
    LandmarkEditor other;
    ASSERT_TRUE(loadLandmarks(s.context, other, kWrapData + "/pairs.txt"));
    EXPECT_EQ(other.pairs.size(), 14u);
    // The first line is valid and the second is not. The pairs must stay at 14, so the good line
    // may not be taken over before the whole file has been read.
    test::spit(path, "1 2\nthree 4\n");
    EXPECT_FALSE(loadLandmarks(s.context, other, path));
    EXPECT_EQ(other.pairs.size(), 14u); // a refused file leaves the pairs
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "ファイル読み込みに失敗しました。");
    EXPECT_EQ(s.messages.shown[0].detail,
              path + ":2: expected two vertex numbers (SOURCE_VERTEX TARGET_VERTEX), found "
                     "\"three\"");
}

} // namespace
} // namespace kalvex
