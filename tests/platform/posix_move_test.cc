// The ways a POSIX move without replacing gets done: the real move across
// file systems, and the fallbacks driven through failing system calls.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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

// The real calls, except that chosen ones fail with a chosen errno: as on a
// file system without RENAME_NOREPLACE (EINVAL), or across file systems
// (EXDEV).
class FailingCalls final : public SystemCalls {
  public:
    struct Failure {
        std::string call;  // "rename", "link" or "unlink"
        // An empty text is the end of every path, so it matches any file, such as a part-copy
        // whose name the test cannot know.
        std::string path;  // fails when its first path ends so
        int error_number;
    };
    explicit FailingCalls(std::vector<Failure> failures) : failures_(std::move(failures)) {}

    // An error comes back as the returned errno value, with 0 for none. An injected failure
    // returns before the real call, so the disk stays as it was.
    int RenameNoReplace(const posix::FileAt& from, const posix::FileAt& to) override {
        if (const int injected = Injected("rename", from.path)) return injected;
        return SystemCalls::RenameNoReplace(from, to);
    }
    int Link(const posix::FileAt& from, const posix::FileAt& to) override {
        if (const int injected = Injected("link", from.path)) return injected;
        return SystemCalls::Link(from, to);
    }
    int Unlink(const posix::FileAt& file) override {
        if (const int injected = Injected("unlink", file.path)) return injected;
        return SystemCalls::Unlink(file);
    }

  private:
    // The first match in the list wins, so a narrow entry must stand before a wide one. With
    // {"rename", "K1.uxx", EXDEV} then {"rename", "", EINVAL}, renaming the source gives EXDEV and
    // renaming anything else gives EINVAL.
    int Injected(const std::string& call, const std::string& path) {
        for (const Failure& failure : failures_) {
            if (failure.call == call && path.ends_with(failure.path)) return failure.error_number;
        }
        return 0;
    }

    std::vector<Failure> failures_;
};

struct MoveCase {
    const char* what;
    std::vector<FailingCalls::Failure> failures;
    // Both the result expected from the move and the place where the file must then be.
    bool moves;
};

// GoogleTest finds this by argument-dependent lookup and prints the text in place of the object's
// raw bytes.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.what; }

class InjectedMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(InjectedMoveTest, LeavesTheFileInExactlyOnePlace) {
    const MoveCase& c = GetParam();
    SCOPED_TRACE(c.what);
    TempDir temp;
    WriteFileBytes(temp.path() / "Cache/K1.uxx", "cached bytes");
    fs::create_directories(temp.path() / "Maps");
    // A read-only file shows whether a fallback that makes a new file carries the mode over; a
    // rename or a link keeps it by itself.
    ASSERT_EQ(chmod((temp.path() / "Cache/K1.uxx").c_str(), 0444), 0);
    PosixFileSystem files(std::make_unique<FailingCalls>(c.failures));

    // The target is spelled "maps" while the disk has "Maps", so the folder must be found without
    // regard to case and no second one made.
    EXPECT_EQ(
        files.MoveWithoutReplacing(temp.text() + "Cache/K1.uxx", temp.text() + "maps/DM-Deck.unr"),
        c.moves);
    const fs::path moved = temp.path() / "Maps/DM-Deck.unr";
    if (c.moves) {
        EXPECT_TRUE(NamesIn(temp.path() / "Cache").empty());
        EXPECT_EQ(NamesIn(temp.path() / "Maps"), std::vector<std::string>{"DM-Deck.unr"});
        EXPECT_EQ(ReadFileBytes(moved), "cached bytes");
        struct stat info;
        ASSERT_EQ(stat(moved.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0444u);
    } else {
        // A move that fails late has already made a link or a copy at the target. Both folders are
        // compared whole, so a leftover of either kind fails the test, as does a lost source.
        EXPECT_EQ(NamesIn(temp.path() / "Cache"), std::vector<std::string>{"K1.uxx"});
        EXPECT_TRUE(NamesIn(temp.path() / "Maps").empty());
        EXPECT_EQ(ReadFileBytes(temp.path() / "Cache/K1.uxx"), "cached bytes");
    }
    // The listing followed the outcome.
    EXPECT_EQ(files.FileExists(temp.text() + "maps/dm-deck.unr"), c.moves);
}

// The failures pick the path taken: EINVAL or ENOSYS on the source's rename leads to link and
// unlink, EXDEV to a copy, and EIO to giving up. An unlink failure names only the source, so
// removing the new link or copy again still works.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, InjectedMoveTest,
    ::testing::Values(
        MoveCase{"rename flag missing: link then unlink", {{"rename", "K1.uxx", EINVAL}}, true},
        MoveCase{"old kernel: link then unlink", {{"rename", "K1.uxx", ENOSYS}}, true},
        MoveCase{"link then unlink, the unlink fails",
                 {{"rename", "K1.uxx", EINVAL}, {"unlink", "K1.uxx", EPERM}},
                 false},
        MoveCase{"across file systems: copy", {{"rename", "K1.uxx", EXDEV}}, true},
        MoveCase{"across file systems, no rename flag there either",
                 {{"rename", "K1.uxx", EXDEV}, {"rename", "", EINVAL}},
                 true},
        MoveCase{"copy, the source cannot be removed",
                 {{"rename", "K1.uxx", EXDEV}, {"unlink", "K1.uxx", EPERM}},
                 false},
        MoveCase{"copy, the copy cannot be put in place",
                 {{"rename", "K1.uxx", EXDEV}, {"rename", "", EIO}},
                 false},
        MoveCase{"other error", {{"rename", "K1.uxx", EIO}}, false}),
    [](const ::testing::TestParamInfo<MoveCase>& info) {
        // Test names may hold only letters, digits and underscores, so the index is used and not
        // `what`, which has spaces and colons.
        return "Case" + std::to_string(info.index);
    });

TEST(InjectedMoveRaceTest, ATargetThatAppearsMeanwhileIsNotReplacedByTheLinkFallback) {
    TempDir temp;
    WriteFileBytes(temp.path() / "Cache/K1.uxx", "cached");
    fs::create_directories(temp.path() / "Maps");
    // The rename flag is missing and the target shows up after the check.
    class AppearingTarget final : public SystemCalls {
      public:
        explicit AppearingTarget(fs::path target) : target_(std::move(target)) {}
        // The target is written inside the rename call, after any check the move made before it.
        // The link that follows is the real one, and link never replaces an existing name, so the
        // move has to fail there.
        int RenameNoReplace(const posix::FileAt&, const posix::FileAt&) override {
            WriteFileBytes(target_, "appeared");
            return EINVAL;
        }

      private:
        fs::path target_;
    };
    PosixFileSystem files(std::make_unique<AppearingTarget>(temp.path() / "Maps/DM-Deck.unr"));
    EXPECT_FALSE(
        files.MoveWithoutReplacing(temp.text() + "Cache/K1.uxx", temp.text() + "Maps/DM-Deck.unr"));
    EXPECT_EQ(ReadFileBytes(temp.path() / "Maps/DM-Deck.unr"), "appeared");
    EXPECT_EQ(ReadFileBytes(temp.path() / "Cache/K1.uxx"), "cached");
}

dev_t DeviceOf(const fs::path& path) {
    struct stat info;
    // Gives 0 for a path that cannot be read.
    return stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// The source folder on /dev/shm, the target in the temporary folder: two
// file systems, where /dev/shm is one of its own.
class CrossFileSystemMoveTest : public ::testing::Test {
  protected:
    // `target_side` is a member and so exists before this runs. A skip returns before
    // `source_folder` is set, which tells TearDown that there is nothing to remove. The process id
    // keeps test processes running at once out of each other's folder.
    void SetUp() override {
        const fs::path other_side_base = "/dev/shm";
        if (!fs::is_directory(other_side_base) ||
            DeviceOf(other_side_base) == DeviceOf(target_side.path())) {
            GTEST_SKIP() << "/dev/shm is not another file system here";
        }
        source_folder = other_side_base / ("stowfold-move-" + std::to_string(getpid()));
        fs::create_directories(source_folder);
    }
    void TearDown() override {
        // With an error code remove_all reports failure without throwing, so cleaning up cannot
        // hide the test's own result.
        std::error_code ignored;
        if (!source_folder.empty()) fs::remove_all(source_folder, ignored);
    }

    TempDir target_side;
    fs::path source_folder;
};

TEST_F(CrossFileSystemMoveTest, CopiesSyncsLinksThenRemovesTheSource) {
    std::string bytes(300 * 1024, '\0');
    // The cast keeps the low byte: index 37 gives 259, stored as 3. As 7 is odd, each run of 256
    // bytes holds every byte value once, zero included.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    WriteFileBytes(source_folder / "K1.uxx", bytes);
    WriteFileBytes(source_folder / "K2.uxx", "second");
    ASSERT_EQ(chmod((source_folder / "K1.uxx").c_str(), 0444), 0);
    // Access and modification times far in the past, so a copy that merely got the current time
    // fails the check of st_mtim below.
    const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (source_folder / "K1.uxx").c_str(), old_times, 0), 0);
    fs::create_directories(target_side.path() / "Maps");
    WriteFileBytes(target_side.path() / "Maps/Taken.unr", "installed");

    PosixFileSystem files;
    const std::string source_text = source_folder.string() + "/";
    EXPECT_TRUE(files.MoveWithoutReplacing(source_text + "K1.uxx",
                                           target_side.text() + "maps/DM-Deck.unr"));
    // The disk has "Taken.unr" and the move asks for "TAKEN.unr". A case-sensitive file system
    // would accept both, so the refusal must come from the lookup that ignores case.
    EXPECT_FALSE(
        files.MoveWithoutReplacing(source_text + "K2.uxx", target_side.text() + "Maps/TAKEN.unr"));

    EXPECT_EQ(NamesIn(source_folder), std::vector<std::string>{"K2.uxx"});
    // The exact list also shows that neither the finished move nor the refused one left a
    // part-copy behind.
    EXPECT_EQ(NamesIn(target_side.path() / "Maps"),
              (std::vector<std::string>{"DM-Deck.unr", "Taken.unr"}));
    const fs::path moved = target_side.path() / "Maps/DM-Deck.unr";
    EXPECT_EQ(ReadFileBytes(moved), bytes);
    struct stat info;
    ASSERT_EQ(stat(moved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(ReadFileBytes(target_side.path() / "Maps/Taken.unr"), "installed");
}

// A process that holds a part-copy's lock, as a move still going does,
// until the test ends.
class LockHolder final {
  public:
    // Two pipes join the processes: the child reports over `ready` whether it has the lock, then
    // waits on `release_` until the parent closes its end. If a pipe or the fork fails, `held_`
    // stays false, so the test must check held() before relying on the lock.
    explicit LockHolder(const fs::path& file) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child inherited this write end too. Left open, it would keep the child's own
            // read from ever seeing the end of the pipe, and the destructor would wait for good.
            close(release_[1]);
            const int fd = open(file.c_str(), O_RDONLY);
            const char locked = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            if (write(ready[1], &locked, 1) != 1) _exit(1);
            char ignored;
            // Nothing is ever written here: the read blocks until the parent closes its end or
            // dies, then returns 0. Only an interrupted read is tried again.
            while (read(release_[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            // Leaves without running the exit handlers or flushing the output buffers copied from
            // the test process. The lock goes with the process.
            _exit(0);
        }
        // With the parent's write end closed, a child that dies before reporting ends the read
        // below with 0 bytes, where it would otherwise block.
        close(ready[1]);
        char locked = 'n';
        // Waits for the child's answer, so the lock is already taken when the constructor returns.
        held_ = pid_ > 0 && read(ready[0], &locked, 1) == 1 && locked == 'y';
        close(ready[0]);
        close(release_[0]);
    }
    ~LockHolder() {
        // Closing comes before waiting, since the child exits only once this end is closed.
        close(release_[1]);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool held() const { return held_; }

  private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool held_ = false;
};

// A move killed in mid-copy leaves its part-copy beside the target. The
// next run that copies into that folder removes it, and only it: not the
// part-copy of a move still going, nor anything else of a like name.
TEST_F(CrossFileSystemMoveTest, PartCopiesThatKilledMovesLeftAreRemovedByTheNextRun) {
    // One source for each of the three moves below, each holding its own name as its bytes.
    for (const char* key : {"K1.uxx", "K2.uxx", "K3.uxx"}) WriteFileBytes(source_folder / key, key);
    const fs::path maps = target_side.path() / "Maps";
    // A part-copy's name is ".stowfold-move-" and six more characters. "Killed" and "Living" have
    // six and differ only in the lock, "Short" has five, and "NoDot1" has six but lacks the
    // leading dot.
    WriteFileBytes(maps / ".stowfold-move-Killed", "half a package");
    WriteFileBytes(maps / ".stowfold-move-Living", "a copy going on");
    WriteFileBytes(maps / ".stowfold-move-Short", "not of the move's making");
    WriteFileBytes(maps / "stowfold-move-NoDot1", "not of the move's making");
    // These two have fitting names but are not plain files. The link points at the part-copy that
    // will be removed, and must itself stay although it then leads nowhere.
    fs::create_directory(maps / ".stowfold-move-Folder");
    fs::create_symlink(maps / ".stowfold-move-Killed", maps / ".stowfold-move-Linked");
    // Taken before the first move, as that move is the one that looks through the folder, and held
    // to the end of the test, past the third move.
    const LockHolder living(maps / ".stowfold-move-Living");
    ASSERT_TRUE(living.held());

    PosixFileSystem files;
    const std::string source_text = source_folder.string() + "/";
    // The source lies on another file system, so this move has to copy, which is what sets off the
    // clearing of the target's folder.
    ASSERT_TRUE(
        files.MoveWithoutReplacing(source_text + "K1.uxx", target_side.text() + "Maps/A.unr"));
    // In byte order, with the dot before the capitals and those before the small letters. Only
    // "Killed" is gone and only "A.unr" is new.
    const std::vector<std::string> kept{".stowfold-move-Folder", ".stowfold-move-Linked",
                                        ".stowfold-move-Living", ".stowfold-move-Short",
                                        "A.unr",                 "stowfold-move-NoDot1"};
    EXPECT_EQ(NamesIn(maps), kept);

    // A folder is looked at once a run: a part-copy that shows up later in
    // the run is left to the next one.
    WriteFileBytes(maps / ".stowfold-move-Later1", "half a package");
    ASSERT_TRUE(
        files.MoveWithoutReplacing(source_text + "K2.uxx", target_side.text() + "Maps/B.unr"));
    EXPECT_TRUE(fs::exists(maps / ".stowfold-move-Later1"));
    // Ends the run as far as this object knows, so the next copy looks through the folder again.
    files.ForgetCachedListings();
    ASSERT_TRUE(
        files.MoveWithoutReplacing(source_text + "K3.uxx", target_side.text() + "Maps/C.unr"));
    EXPECT_FALSE(fs::exists(maps / ".stowfold-move-Later1"));
    // The second clearing met the lock as well, and passed over the file again.
    EXPECT_EQ(ReadFileBytes(maps / ".stowfold-move-Living"), "a copy going on");
    EXPECT_EQ(ReadFileBytes(maps / "C.unr"), "K3.uxx");
}

}  // namespace
}  // namespace stowfold::posix
