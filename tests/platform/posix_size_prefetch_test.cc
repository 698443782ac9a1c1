// The sizes of a large folder's files read ahead by threads: the reader
// itself, and the POSIX file system that answers from it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/file_prefetch.h"
#include "platform/posix/folder_listing.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_io.h"
#include "tests/platform/read_ahead_fixture.h"
#include "tests/support/permission_override.h"
#include "tests/support/temp_dir.h"

namespace stowfold::posix {
namespace {

namespace fs = std::filesystem;
using stowfold::testing::ModeRestorer;
using stowfold::testing::TempDir;
using stowfold::testing::WithoutPermissionOverride;
using stowfold::testing::WriteFileBytes;

std::string FileName(std::size_t index) { return "Pkg" + std::to_string(index) + ".uxx"; }

// Sizes that differ from file to file, some empty, some past a block.
std::uintmax_t SizeOf(std::size_t index) { return (index * 7919) % 20000; }

// `count` files of varied sizes in `folder`, listed as the resolver lists them.
FolderListing MakeFiles(const fs::path& folder, std::size_t count) {
    fs::create_directories(folder);
    FolderListing listing;
    for (std::size_t index = 0; index < count; ++index) {
        const fs::path file = folder / FileName(index);
        WriteFileBytes(file, "");
        fs::resize_file(file, SizeOf(index));
        EXPECT_TRUE(listing.Add(FileName(index), EntryType::kFile));
    }
    return listing;
}

std::optional<std::uint64_t> Take(FilePrefetch& prefetch, const std::string& name) {
    return prefetch.Take(name);
}

TEST(SizePrefetchTest, ReadSizesAreTheFilesOwnAndOnlyPlainFilesAreAnswered) {
    TempDir temp;
    const fs::path cache = temp.path() / "Cache";
    constexpr std::size_t kFiles = 3000;
    FolderListing listing = MakeFiles(cache, kFiles);
    ASSERT_NO_FATAL_FAILURE(AddEntriesLeftToTheOwner(cache, FileName(1), FileName(2), listing));
    fs::create_symlink("Loop.uxx", cache / "Loop.uxx");
    ASSERT_TRUE(listing.Add("Loop.uxx", EntryType::kFile));

    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        FilePrefetch prefetch(HeldFolder(temp.path()), "Cache/", listing, threads);
        prefetch.Finish();
        for (std::size_t index = 0; index < kFiles; ++index) {
            // Two links to one file: a write by either name changes both.
            if (index == 2) continue;
            ASSERT_EQ(Take(prefetch, FileName(index)), SizeOf(index)) << FileName(index);
        }
        const std::vector<std::string> left_to_the_owner = {
            "Sub",      "Link.uxx", "Twin.uxx", FileName(2),   "Gone.uxx", "NowAFolder.uxx",
            "Loop.uxx", "pkg1.uxx", "Unlisted.uxx"};
        for (const std::string& left : left_to_the_owner) {
            EXPECT_EQ(Take(prefetch, left), std::nullopt) << left;
        }
    }
}

TEST(SizePrefetchTest, AForgottenOrOwnerTakenFileIsNotAnswered) {
    TempDir temp;
    const FolderListing listing = MakeFiles(temp.path(), 300);
    // By path alone, no thread: every file is still unclaimed when asked,
    // and is then the owner's for good.
    FilePrefetch unread(UniqueFd(), temp.text(), listing, 0);
    EXPECT_EQ(Take(unread, FileName(5)), std::nullopt);
    unread.Finish();
    EXPECT_EQ(Take(unread, FileName(5)), std::nullopt);

    // Forgotten at once, before the files are indexed.
    FilePrefetch read(UniqueFd(), temp.text(), listing, 2);
    read.Forget(FileName(9));
    read.Finish();
    EXPECT_EQ(Take(read, FileName(9)), std::nullopt);
    ASSERT_EQ(Take(read, FileName(7)), SizeOf(7));
    read.Forget(FileName(7));
    EXPECT_EQ(Take(read, FileName(7)), std::nullopt);
    // Answered once: a second ask is the owner's to read.
    EXPECT_EQ(Take(read, FileName(8)), SizeOf(8));
    EXPECT_EQ(Take(read, FileName(8)), std::nullopt);
    EXPECT_FALSE(read.Spent());
    for (std::size_t index = 0; index < 300; ++index) Take(read, FileName(index));
    EXPECT_TRUE(read.Spent());
}

// Stopped at once, or destroyed while reading: every thread is joined, and
// whatever was read by then is right.
TEST(SizePrefetchTest, StoppingMidBatchJoinsTheThreads) {
    TempDir temp;
    constexpr std::size_t kFiles = 8000;
    const FolderListing listing = MakeFiles(temp.path(), kFiles);
    for (int round = 0; round < 10; ++round) {
        FilePrefetch prefetch(HeldFolder(temp.path()), "", listing, 4);
        if (round % 2 == 0) {
            // Destroyed mid-batch.
            continue;
        }
        prefetch.Stop();
        for (std::size_t index = 0; index < kFiles; index += 97) {
            const std::optional<std::uint64_t> size = Take(prefetch, FileName(index));
            if (size) {
                ASSERT_EQ(*size, SizeOf(index));
            }
        }
    }
}

TEST(SizePrefetchTest, ThreadsLeaveOneCoreToTheOwner) {
    EXPECT_EQ(ReadAheadThreadsFor(0), 0u);
    EXPECT_EQ(ReadAheadThreadsFor(1), 0u);
    EXPECT_EQ(ReadAheadThreadsFor(2), 1u);
    EXPECT_EQ(ReadAheadThreadsFor(4), 3u);
    EXPECT_EQ(ReadAheadThreadsFor(64), 4u);
}

// The file system's answers, through a game's Cache folder of many files.
// Where the machine has a core to spare, the threads are given time to read
// every file before the changes; the answers must be right either way.
class PosixFileSystemSizesTest : public ::testing::Test {
  protected:
    static constexpr std::size_t kFiles = 1000;

    PosixFileSystemSizesTest() { MakeFiles(Cache(), kFiles); }

    fs::path Cache() const { return temp_.path() / "Cache"; }
    std::string At(const std::string& relative) const { return temp_.text() + relative; }
    std::string Cached(std::size_t index) const { return At("Cache/" + FileName(index)); }

    // Asks one size, which starts the reading ahead, and lets it run.
    void StartReading() {
        ASSERT_EQ(files_.FileSize(Cached(0)), SizeOf(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    TempDir temp_;
    PosixFileSystem files_;
};

TEST_F(PosixFileSystemSizesTest, SizesAreTheDisksAfterTheFileSystemChangesFiles) {
    fs::create_directories(temp_.path() / "Maps");
    WriteFileBytes(temp_.path() / "Maps/Elsewhere.unr", std::string(77, 'e'));
    StartReading();

    // Each change by this file system, to a file whose size was read ahead.
    ASSERT_TRUE(files_.MoveWithoutReplacing(Cached(1), At("Maps/Moved.unr")));
    ASSERT_TRUE(files_.MoveWithoutReplacing(At("Maps/Elsewhere.unr"), Cached(1)));
    ASSERT_TRUE(files_.Remove(Cached(2)));
    files_.CreateWriter(Cached(3))->Close();
    {
        auto writer = files_.CreateWriter(Cached(4));
        writer->Append(std::string(4321, 'w'));
        writer->Close();
    }
    ASSERT_TRUE(files_.WriteAttributes(Cached(5), kAttrReadOnly));
    WriteFileBytes(Cache() / "Replacement.tmp", std::string(55, 'r'));
    ASSERT_TRUE(files_.ReplaceAtomically(At("Cache/Replacement.tmp"), Cached(6)));

    EXPECT_EQ(files_.FileSize(At("Maps/Moved.unr")), SizeOf(1));
    EXPECT_EQ(files_.FileSize(Cached(1)), 77u);
    EXPECT_EQ(files_.FileSize(Cached(2)), std::nullopt);
    EXPECT_EQ(files_.FileSize(Cached(3)), 0u);
    EXPECT_EQ(files_.FileSize(Cached(4)), 4321u);
    EXPECT_EQ(files_.FileSize(Cached(5)), SizeOf(5));
    EXPECT_EQ(files_.FileSize(Cached(6)), 55u);
    for (std::size_t index = 7; index < kFiles; index += 2) {
        ASSERT_EQ(files_.FileSize(Cached(index)), SizeOf(index)) << index;
    }

    // A file written by another name changes the file behind the link too.
    fs::create_symlink(Cache() / FileName(8), temp_.path() / "Maps/Link.unr");
    {
        auto writer = files_.CreateWriter(At("Maps/Link.unr"));
        writer->Append("through the link");
        writer->Close();
    }
    EXPECT_EQ(files_.FileSize(Cached(8)), 16u);
    EXPECT_EQ(files_.FileSize(Cached(10)), SizeOf(10));
}

// With both folders listed, a move of an exactly spelled file to a new name
// is made from the listings alone; it must forget its ends all the same.
TEST_F(PosixFileSystemSizesTest, AMoveTheListingsAnswerAloneForgetsItsEnds) {
    fs::create_directories(temp_.path() / "Maps");
    WriteFileBytes(temp_.path() / "Maps/Listed.unr", std::string(77, 'e'));
    ASSERT_TRUE(files_.FileExists(At("Maps/Listed.unr")));
    StartReading();

    ASSERT_TRUE(files_.MoveWithoutReplacing(Cached(1), At("Maps/Moved.unr")));
    EXPECT_EQ(files_.FileSize(Cached(1)), std::nullopt);
    ASSERT_TRUE(files_.MoveWithoutReplacing(Cached(2), At("Maps/Other.unr")));
    ASSERT_TRUE(files_.MoveWithoutReplacing(At("Maps/Listed.unr"), Cached(2)));
    EXPECT_EQ(files_.FileSize(Cached(2)), 77u);
    EXPECT_EQ(files_.FileSize(At("Maps/Moved.unr")), SizeOf(1));
}

// The same folder reached by another path (a link to it) is the same files.
TEST_F(PosixFileSystemSizesTest, AChangeThroughAnotherPathToTheFolderIsSeen) {
    fs::create_directory_symlink(Cache(), temp_.path() / "Alias");
    StartReading();
    {
        auto writer = files_.CreateWriter(At("Alias/" + FileName(9)));
        writer->Append("new");
        writer->Close();
    }
    ASSERT_TRUE(files_.Remove(At("Alias/" + FileName(10))));
    EXPECT_EQ(files_.FileSize(Cached(9)), 3u);
    EXPECT_EQ(files_.FileSize(Cached(10)), std::nullopt);
    EXPECT_EQ(files_.FileSize(Cached(11)), SizeOf(11));
}

// A file the threads cannot read is read at the call, as it would be without
// them: it gives what the disk says then.
TEST_F(PosixFileSystemSizesTest, AFileWhoseReadFailedIsReadAgainWhenAsked) {
    // The listing is read before the folder changes behind the file system's
    // back, and the reading ahead starts after.
    ASSERT_TRUE(files_.FileExists(Cached(0)));
    ASSERT_EQ(unlink((Cache() / FileName(20)).c_str()), 0);
    ASSERT_EQ(unlink((Cache() / FileName(21)).c_str()), 0);
    fs::create_symlink(FileName(21), Cache() / FileName(21));
    ASSERT_EQ(unlink((Cache() / FileName(22)).c_str()), 0);
    fs::create_directory(Cache() / FileName(22));
    StartReading();

    EXPECT_EQ(files_.FileSize(Cached(20)), std::nullopt);
    EXPECT_EQ(files_.FileSize(Cached(21)), std::nullopt);
    EXPECT_EQ(files_.FileSize(Cached(22)), std::nullopt);
    WriteFileBytes(Cache() / FileName(20), "back");
    EXPECT_EQ(files_.FileSize(Cached(20)), 4u);
    EXPECT_EQ(files_.FileSize(Cached(23)), SizeOf(23));
}

TEST_F(PosixFileSystemSizesTest, AFolderClosedToTheUserGivesNoSize) {
    WithoutPermissionOverride modes_bind;
    if (!modes_bind.binds()) GTEST_SKIP() << "file modes do not bind here";
    ASSERT_TRUE(files_.FileExists(Cached(0)));
    const ModeRestorer closed(Cache(), 0);
    for (std::size_t index : {0, 1, 500}) {
        EXPECT_EQ(files_.FileSize(Cached(index)), std::nullopt);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(files_.FileSize(Cached(999)), std::nullopt);
}

// The listings forgotten (a run's end) or the file system gone while the
// threads read: they are stopped and joined, and a new span reads afresh.
TEST_F(PosixFileSystemSizesTest, EndingTheSpanMidBatchStopsTheReading) {
    ASSERT_EQ(files_.FileSize(Cached(0)), SizeOf(0));
    files_.ForgetCachedListings();
    WriteFileBytes(Cache() / FileName(30), "changed since");
    EXPECT_EQ(files_.FileSize(Cached(30)), 13u);
    StartReading();
    EXPECT_EQ(files_.FileSize(Cached(31)), SizeOf(31));
    {
        PosixFileSystem other;
        ASSERT_EQ(other.FileSize(Cached(0)), SizeOf(0));
    }
}

}  // namespace
}  // namespace stowfold::posix
