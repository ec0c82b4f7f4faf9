/*
 * Checks the path proposed to a file dialog from the dialog's kind, the document and the last path
 * used. The parameterised cases share one document whose candidate names all differ, so the
 * expected path shows which name was chosen. The fallback test leaves the document unnamed, so
 * that only the last path can supply a name.
 */
#include "shell/proposed_names.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

struct Proposal {
    const char* what;
    FileDialogKind kind;
    Slot slot;
    // When empty, the expected name comes from the selected record; "all.lmt" takes precedence
    // over that record.
    const char* listFileName;
    bool wholeList;
    const char* expected;
};

class ProposedSavePath : public testing::TestWithParam<Proposal> {};

TEST_P(ProposedSavePath, FitsWhatIsSavedInTheLastFolder) {
    WindowDocument doc;
    doc.model1.name = "head.obj";
    doc.model2.name = "MT_Applied";
    doc.currentSlot = GetParam().slot;
    doc.MTList.resize(2);
    doc.MTList[0].name = "smile";
    // The slash must not become a folder separator: the cases expect brow_up.
    doc.MTList[1].name = "brow/up";
    // Picks the second record, so a proposal that took the first would give smile and fail.
    doc.selectedMT = 1;
    ShellState shell;
    shell.filePath = "/work/faces/head_smile.obj";
    doc.listSession.saved(GetParam().listFileName);
    EXPECT_EQ(proposedSavePath(GetParam().kind, doc, shell, GetParam().wholeList),
              GetParam().expected)
        << GetParam().what;
}

// The export case expects head, model 1's name, although the slot is Model2. Setting wholeList
// turns brow_up.omt into brow_up.lmt.
INSTANTIATE_TEST_SUITE_P(Cases, ProposedSavePath,
                         testing::Values(Proposal{"model 2", FileDialogKind::SaveObj, Slot::Model2,
                                                  "", false, "/work/faces/MT_Applied.obj"},
                                         Proposal{"model 1", FileDialogKind::SaveObj, Slot::Model1,
                                                  "", false, "/work/faces/head.obj"},
                                         Proposal{"record", FileDialogKind::SaveMt, Slot::Model2,
                                                  "", false, "/work/faces/brow_up.omt"},
                                         Proposal{"list", FileDialogKind::SaveMt, Slot::Model2,
                                                  "all.lmt", false, "/work/faces/all.lmt"},
                                         Proposal{"whole list", FileDialogKind::SaveMt,
                                                  Slot::Model2, "", true,
                                                  "/work/faces/brow_up.lmt"},
                                         Proposal{"export", FileDialogKind::ExportGltf,
                                                  Slot::Model2, "", false, "/work/faces/head.gltf"},
                                         Proposal{"open", FileDialogKind::OpenObj, Slot::Model2, "",
                                                  false, "/work/faces/head_smile.obj"}));

TEST(ProposedSavePathFallback, NothingNamedTakesTheLastNameWithTheDialogsExtension) {
    WindowDocument doc;
    ShellState shell;
    // Without names or a last path the proposal is empty, not a bare extension.
    EXPECT_EQ(proposedSavePath(FileDialogKind::SaveObj, doc, shell), "");
    shell.filePath = "/work/plane.obj";
    // The stem plane is kept and .obj gives way to .omt.
    EXPECT_EQ(proposedSavePath(FileDialogKind::SaveMt, doc, shell), "/work/plane.omt");
    EXPECT_EQ(proposedSavePath(FileDialogKind::SaveObj, doc, shell), "/work/plane.obj");
}

} // namespace
} // namespace kalvex
