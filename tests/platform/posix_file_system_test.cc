// Rules of the POSIX file system that other hosts do not share: names
// resolved without regard to case, both separators, the layer's own
// read-only refusals, and the fallbacks of a move without replacing.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_calls.h"
#include "tests/support/temp_dir.h"

namespace stowfold::posix {
namespace {

namespace fs = std::filesystem;
using stowfold::testing::NamesIn;
using stowfold::testing::ReadFileBytes;
using stowfold::testing::TempDir;
using stowfold::testing::WriteFileBytes;

// Runs the action and hands back a copy of the IoError it threw. When nothing is thrown, the
// placeholder with number 0 comes back, so the caller's checks on text and number fail with a
// readable difference. An exception of another type passes through.
template <typename Action>
IoError CaughtIoError(Action action) {
    try {
        action();
    } catch (const IoError& error) {
        return error;
    }
    return IoError("(no error)", 0);
}

// At joins plain strings and adds no separator, so temp_.text() has to end in one, while Host
// joins as a path. Tests hand At names to the object under test and use Host to look at the disk
// directly. Members are destroyed in reverse order, so files_ goes before temp_.
class PosixFileSystemTest : public ::testing::Test {
  protected:
    std::string At(const std::string& relative) const { return temp_.text() + relative; }
    fs::path Host(const std::string& relative) const { return temp_.path() / relative; }

    TempDir temp_;
    PosixFileSystem files_;
};

TEST_F(PosixFileSystemTest, EveryNameIsFoundWhateverItsCase) {
    WriteFileBytes(Host("cache/CACHE.INI"), "[Cache]\r\n");
    fs::create_directories(Host("MAPS"));
    fs::create_directories(
        Host("\xC9t\xC9/\x8C"
             "uvre"));  // accented, and OE

    EXPECT_TRUE(files_.FolderExists(At("maps")));
    EXPECT_TRUE(files_.FolderExists(At("Maps/")));
    // Case folding has to reach beyond ASCII: byte 0xE9 must find 0xC9, which is 0x20 apart, and
    // 0x9C must find 0x8C, only 0x10 apart, so flipping one fixed bit would not pass.
    EXPECT_TRUE(
        files_.FolderExists(At("\xE9T\xE9/\x9C"
                               "UVRE")));
    EXPECT_TRUE(files_.FileExists(At("Cache/cache.ini")));
    EXPECT_TRUE(files_.FileExists(At("CACHE/Cache.ini")));

    auto reader = files_.OpenReader(At("Cache/cache.ini"));
    char buffer[16];
    // The buffer is not terminated; the string takes its length from the count Read returns, here
    // 9 of the 16 bytes.
    EXPECT_EQ(std::string(buffer, reader->Read(buffer, sizeof buffer)), "[Cache]\r\n");
    reader->Close();

    // Writing and moving reach the files that exist, under their own names.
    auto writer = files_.CreateWriter(At("Cache/Cache.Ini"));
    writer->Append("new");
    writer->Close();
    ASSERT_TRUE(files_.MoveWithoutReplacing(At("Cache/cache.ini"), At("maps/DM-Deck.unr")));
    // The names come in unsigned byte order: 'M' is 0x4D, 'c' is 0x63, then 0xC9. A second "Cache"
    // or "maps" made beside the existing folders would show up here.
    EXPECT_EQ(NamesIn(temp_.path()), (std::vector<std::string>{"MAPS", "cache", "\xC9t\xC9"}));
    EXPECT_TRUE(NamesIn(Host("cache")).empty());
    EXPECT_EQ(ReadFileBytes(Host("MAPS/DM-Deck.unr")), "new");
}

TEST_F(PosixFileSystemTest, AnExactNameWinsThenTheFirstVariantInByteOrder) {
    // The three names can stand side by side only where the host itself tells case apart;
    // elsewhere the later writes would land on the first file.
    WriteFileBytes(Host("foo.u"), "small");
    WriteFileBytes(Host("Foo.u"), "mixed");
    WriteFileBytes(Host("FOO.U"), "capital");
    const auto read = [&](const std::string& name) {
        auto reader = files_.OpenReader(At(name));
        char buffer[16];
        const std::string bytes(buffer, reader->Read(buffer, sizeof buffer));
        reader->Close();
        return bytes;
    };
    EXPECT_EQ(read("foo.u"), "small");
    EXPECT_EQ(read("Foo.u"), "mixed");
    EXPECT_EQ(read("FOO.U"), "capital");
    EXPECT_EQ(read("fOo.U"), "capital");  // "FOO.U" < "Foo.u" < "foo.u"
}

TEST_F(PosixFileSystemTest, BackslashesSeparateFoldersToo) {
    WriteFileBytes(Host("Cache/K1.uxx"), "cached");
    fs::create_directories(Host("Maps"));
    EXPECT_TRUE(files_.FolderExists(At("cache\\")));
    EXPECT_TRUE(files_.FileExists(At("Cache\\k1.UXX")));
    // The literal holds two backslashes after "maps", so this also checks that a run of separators
    // counts as one.
    ASSERT_TRUE(files_.MoveWithoutReplacing(At("cache\\K1.uxx"), At("maps\\\\DM-Deck.unr")));
    EXPECT_EQ(ReadFileBytes(Host("Maps/DM-Deck.unr")), "cached");
}

TEST_F(PosixFileSystemTest, ListingsLastUntilForgottenAndFollowOwnChanges) {
    fs::create_directories(Host("Maps"));
    WriteFileBytes(Host("Cache/K1.uxx"), "one");
    WriteFileBytes(Host("Cache/K2.uxx"), "two");
    EXPECT_FALSE(files_.FileExists(At("Maps/dm-a.unr")));  // lists Maps

    // Created behind the object's back: the cached listing does not know it.
    WriteFileBytes(Host("Maps/DM-A.unr"), "outside");
    EXPECT_FALSE(files_.FileExists(At("Maps/dm-a.unr")));
    files_.ForgetCachedListings();
    EXPECT_TRUE(files_.FileExists(At("Maps/dm-a.unr")));

    // Its own moves, removals and writers keep the listing true.
    ASSERT_TRUE(files_.MoveWithoutReplacing(At("Cache/K1.uxx"), At("Maps/DM-B.unr")));
    EXPECT_TRUE(files_.FileExists(At("Maps/dm-b.unr")));
    // Refused because DM-B.unr is there under another case. The host would accept both names, so
    // the refusal depends on the lookup. K2.uxx must stay in Cache, since the move below uses it
    // again.
    EXPECT_FALSE(files_.MoveWithoutReplacing(At("Cache/K2.uxx"), At("Maps/dm-b.UNR")));
    ASSERT_TRUE(files_.Remove(At("maps/dm-b.unr")));
    EXPECT_FALSE(files_.FileExists(At("Maps/dm-b.unr")));
    // With the old entry removed, the new file gets the spelling asked for, not that of the
    // removed DM-B.unr.
    ASSERT_TRUE(files_.MoveWithoutReplacing(At("Cache/K2.uxx"), At("Maps/dm-b.UNR")));
    EXPECT_EQ(ReadFileBytes(Host("Maps/dm-b.UNR")), "two");
    auto writer = files_.CreateWriter(At("Maps/New.unr"));
    writer->Close();
    EXPECT_TRUE(files_.FileExists(At("maps/NEW.UNR")));
    EXPECT_EQ(NamesIn(Host("Maps")), (std::vector<std::string>{"DM-A.unr", "New.unr", "dm-b.UNR"}));
}

TEST_F(PosixFileSystemTest, ReadOnlyIsTheOwnersWriteBitAndIsRefusedEvenToRoot) {
    WriteFileBytes(Host("cache.ini"), "index");
    WriteFileBytes(Host("cache.new"), "new");
    EXPECT_EQ(files_.ReadAttributes(At("cache.ini")), kAttrNormal);
    ASSERT_TRUE(files_.WriteAttributes(At("cache.ini"), kAttrReadOnly | kAttrHidden));
    // The hidden flag is accepted but not kept: only read-only has a counterpart in the mode bits.
    EXPECT_EQ(files_.ReadAttributes(At("cache.ini")), kAttrReadOnly);
    struct stat info;
    ASSERT_EQ(stat(Host("cache.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
    // The folder is writable, and root would pass any permission check: the
    // refusals are the layer's own.
    EXPECT_FALSE(files_.Remove(At("cache.ini")));
    // A POSIX rename asks for write permission on the folder, not on the file it replaces, so
    // without the layer's own check this would succeed.
    EXPECT_FALSE(files_.ReplaceAtomically(At("cache.new"), At("cache.ini")));
    const IoError error = CaughtIoError([&] { files_.CreateWriter(At("Cache.INI")); });
    EXPECT_STREQ(error.what(), "File access denied");
    EXPECT_EQ(error.error_number(), EACCES);
    // The refused writer must not have truncated the file before it failed.
    EXPECT_EQ(ReadFileBytes(Host("cache.ini")), "index");

    // Setting attributes without the read-only flag gives the write bit back, and the removal
    // below then works.
    ASSERT_TRUE(files_.WriteAttributes(At("cache.ini"), kAttrArchive));
    EXPECT_EQ(files_.ReadAttributes(At("cache.ini")), kAttrNormal);
    EXPECT_TRUE(files_.Remove(At("cache.ini")));
}

TEST_F(PosixFileSystemTest, ErrorsCarryErrnoAndResolveTheFolderWithoutCase) {
    fs::create_directories(Host("Cache"));
    const IoError missing_file = CaughtIoError([&] { files_.OpenReader(At("cache/cache.ini")); });
    EXPECT_STREQ(missing_file.what(), "File not found");
    EXPECT_EQ(missing_file.error_number(), ENOENT);
    const IoError missing_folder =
        CaughtIoError([&] { files_.OpenReader(At("Nowhere/cache.ini")); });
    // Both cases carry ENOENT, so only the message tells a missing folder from a missing file.
    EXPECT_STREQ(missing_folder.what(), "Invalid filename");
    EXPECT_EQ(missing_folder.error_number(), ENOENT);
    WriteFileBytes(Host("file"), "");
    const IoError below_a_file = CaughtIoError([&] { files_.CreateWriter(At("file/cache.new")); });
    EXPECT_STREQ(below_a_file.what(), "Invalid filename");
}

// Nothing but a plain file is read at offsets; a pipe is refused at once,
// not opened once a writer comes.
TEST_F(PosixFileSystemTest, RandomAccessRefusesWhatIsNoPlainFileWithoutWaiting) {
    // Opening a pipe for reading normally blocks until a writer opens it, and none ever does here,
    // so a plain open would hang the test.
    ASSERT_EQ(mkfifo(Host("pipe.uxx").c_str(), 0644), 0);
    // Reached through a link, so it is the target's type that has to be judged.
    fs::create_symlink("/dev/zero", Host("device.uxx"));
    for (const char* name : {"pipe.uxx", "device.uxx"}) {
        const IoError error = CaughtIoError([&] { files_.OpenRandomAccess(At(name)); });
        EXPECT_STREQ(error.what(), "File access denied") << name;
    }
}

TEST_F(PosixFileSystemTest, ADiskFullWriteIsAnIoErrorWithItsNumberAndReleasesTheFile) {
    const auto open_descriptors = [] {
        // The iterator's own descriptor is counted in both calls, so it cancels out in the
        // comparison.
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const auto before = open_descriptors();
    auto writer = files_.CreateWriter("/dev/full");
    // Append must not throw, as nothing catches it here; the device's refusal is expected from
    // Close.
    writer->Append("[Cache]\r\n");
    const IoError error = CaughtIoError([&] { writer->Close(); });
    EXPECT_STREQ(error.what(), "I/O error 28");
    EXPECT_EQ(error.error_number(), ENOSPC);
    // The writer object is still alive, so Close itself must have released the descriptor although
    // it failed.
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(PosixFileSystemTest, TooManyOpenFilesHasItsOwnMessage) {
#ifdef STOWFOLD_SANITIZED
    // UBSan's type check opens a pipe of its own while the error is built.
    GTEST_SKIP() << "needs free file descriptors in the sanitizer runtime";
#endif
    WriteFileBytes(Host("cache.ini"), "index");
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // Only the soft limit is lowered, which keeps the filling loop short and lets the saved value
    // be restored without privileges.
    tight.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> fillers;
    // Opens until the limit refuses, leaving no descriptor free for OpenReader. The test file was
    // written earlier because that needs one too.
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    const IoError error = CaughtIoError([&] { files_.OpenReader(At("cache.ini")); });
    // Descriptors and limit are given back before the checks, so a failed check cannot leave later
    // tests short of them.
    for (int fd : fillers) close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_STREQ(error.what(), "Too many open files");
    EXPECT_EQ(error.error_number(), EMFILE);
}

}  // namespace
}  // namespace stowfold::posix
