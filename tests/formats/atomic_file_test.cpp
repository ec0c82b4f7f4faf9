/*
 * Checks that a file is replaced whole or left as it was. The tests write into a scratch folder
 * through writeFileAtomically, given as one text, as a list of pieces, or as a piece count with a
 * function that makes the pieces on several threads. They read the result back with readWholeFile
 * through contentsOf. After replacements and failures entryCount shows whether a temporary was
 * left beside the target.
 */
#include "formats/atomic_file.h"
#include "formats/text_scan.h"
#include "support/scratch.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <sys/stat.h>
#include <thread>

namespace kalvex {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public test::ScratchTest {
protected:
    std::string contentsOf(const fs::path& path) {
        std::string text;
        // A failed read is recorded but does not stop the test; the caller then compares whatever
        // text holds.
        EXPECT_TRUE(readWholeFile(path.string(), text).ok);
        return text;
    }
    size_t entryCount() { return scratch.entryCount(); }

    // The base class is constructed before this member, so scratch exists when the reference is
    // bound.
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
    // One-byte and empty pieces stand beside pieces of 3 MiB, 900 KiB and 300 KiB, so small and
    // large writes follow each other in one file.
    std::vector<std::string> pieces = {
        "a", std::string(3 << 20, 'b'),   "c",
        "",  std::string(900 << 10, 'd'), std::string(300 << 10, 'e'),
        "f"};
    std::string whole;
    for (const std::string& piece : pieces)
        whole += piece;
    fs::path target = folder / "pieces.obj";
    ASSERT_TRUE(writeFileAtomically(target.string(), pieces).ok);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of text, which
    // EXPECT_EQ would do.
    EXPECT_TRUE(contentsOf(target) == whole);
}

// Pieces made on several threads while the ones before are written: the file has them in order
// whichever thread finishes first, and a piece that cannot be made gives the file up.
TEST_F(AtomicFileTest, PiecesMadeWhileWrittenKeepTheirOrder) {
    auto piece = [](size_t i) {
        // Sizes around the gathering threshold, some pieces empty.
        const size_t sizes[] = {1, 0, 3 << 20, 70, 1 << 20, 900 << 10};
        // The size repeats after 6 pieces and the letter after 26: piece 2 is 3 MiB of 'c', piece
        // 8 is 3 MiB of 'i'. Neighbours differ in their letter, so two swapped pieces show up in
        // the comparison.
        return std::string(sizes[i % 6], static_cast<char>('a' + i % 26));
    };
    const size_t count = 60;
    std::string whole;
    for (size_t i = 0; i < count; ++i)
        whole += piece(i);
    fs::path target = folder / "made.obj";
    for (int threads : {1, 3, 8}) {
        ASSERT_TRUE(writeFileAtomically(
            target.string(), count,
            [&](size_t i, std::string& out) {
                if (i % 7 == 0) // later pieces finish first
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                out = piece(i);
            },
            threads));
        EXPECT_TRUE(contentsOf(target) == whole) << threads;
    }
    for (int threads : {1, 4}) {
        auto failing = [&](size_t i, std::string& out) {
            // Piece 41 of 60 fails, with earlier pieces possibly written already. The exception
            // reaches the caller as it is instead of becoming a FileResult, and the target still
            // holds the text of the loop above.
            if (i == 41)
                throw std::bad_alloc();
            out = piece(i);
        };
        EXPECT_THROW(writeFileAtomically(target.string(), count, failing, threads), std::bad_alloc);
        EXPECT_TRUE(contentsOf(target) == whole);
        EXPECT_EQ(entryCount(), 1u); // no temporary left behind
    }
}

TEST_F(AtomicFileTest, KeepsThePermissionsOfTheReplacedFile) {
    fs::path target = folder / "out.obj";
    ASSERT_TRUE(writeFileAtomically(target.string(), "a").ok);
    // Mode 0640 is set by hand so that it differs from what a new file usually gets; otherwise the
    // check could pass without the mode being carried over.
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
    // A rename onto the link's own path would turn the link into a regular file and leave real.obj
    // with "old".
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
    // The one entry is the busy.obj folder itself; keep.txt inside it is not counted.
    EXPECT_EQ(entryCount(), 1u);
}

TEST_F(AtomicFileTest, MissingFolderIsReported) {
    // Two folder levels are missing, so creating the temporary already fails and no rename is
    // reached.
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
