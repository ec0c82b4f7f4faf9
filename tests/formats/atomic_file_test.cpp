#include "formats/atomic_file.h"
#include "formats/text_scan.h"
#include "support/scratch.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kalvex {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public test::ScratchTest {
protected:
    std::string contentsOf(const fs::path& path) {
        std::string text;
        EXPECT_TRUE(readWholeFile(path.string(), text).ok);
        return text;
    }
    size_t entryCount() { return scratch.entryCount(); }

    const fs::path& folder = scratch.path();
};

TEST_F(AtomicFileTest, CreatesAndReplaces) {
    fs::path target = folder / "out.obj";
    ASSERT_TRUE(writeFileAtomically(target.string(), "first\n").ok);
    EXPECT_EQ(contentsOf(target), "first\n");
    ASSERT_TRUE(writeFileAtomically(target.string(), "second").ok);
    EXPECT_EQ(contentsOf(target), "second");
    EXPECT_EQ(entryCount(), 1u); // no temporary left behind
}

TEST_F(AtomicFileTest, PiecesAreWrittenInOrder) {
    std::vector<std::string> pieces = {
        "a", std::string(3 << 20, 'b'),   "c",
        "",  std::string(900 << 10, 'd'), std::string(300 << 10, 'e'),
        "f"};
    std::string whole;
    for (const std::string& piece : pieces)
        whole += piece;
    fs::path target = folder / "pieces.obj";
    ASSERT_TRUE(writeFileAtomically(target.string(), pieces).ok);
    EXPECT_TRUE(contentsOf(target) == whole);
}

TEST_F(AtomicFileTest, KeepsThePermissionsOfTheReplacedFile) {
    fs::path target = folder / "out.obj";
    ASSERT_TRUE(writeFileAtomically(target.string(), "a").ok);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(writeFileAtomically(target.string(), "b").ok);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink) {
    fs::path real = folder / "real.obj";
    fs::path link = folder / "link.obj";
    ASSERT_TRUE(writeFileAtomically(real.string(), "old").ok);
    fs::create_symlink(real, link);
    ASSERT_TRUE(writeFileAtomically(link.string(), "new").ok);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentsOf(real), "new");
}

TEST_F(AtomicFileTest, FailureLeavesTheTargetAndNoTemporary) {
    // A folder in the target's place cannot be replaced by a file: the rename fails.
    fs::path target = folder / "busy.obj";
    fs::create_directory(target);
    fs::path inside = target / "keep.txt";
    ASSERT_TRUE(writeFileAtomically(inside.string(), "kept").ok);
    FileResult result = writeFileAtomically(target.string(), "lost");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("cannot replace " + target.string() + ": "), std::string::npos)
        << result.error;
    EXPECT_EQ(contentsOf(inside), "kept");
    EXPECT_EQ(entryCount(), 1u);
}

TEST_F(AtomicFileTest, MissingFolderIsReported) {
    fs::path target = folder / "no" / "such" / "out.obj";
    FileResult result = writeFileAtomically(target.string(), "x");
    EXPECT_FALSE(result.ok);
    // The message names the file asked for, not the temporary beside it.
    EXPECT_EQ(result.error.rfind("cannot create " + target.string() + ": ", 0), 0u) << result.error;
    EXPECT_EQ(result.error.find(".tmp"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("No such file or directory"), std::string::npos);
}

} // namespace
} // namespace kalvex
