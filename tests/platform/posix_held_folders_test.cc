// The folders the POSIX file system holds open so that its calls name an
// entry from the folder above the entry's own: what the calls are given,
// what a folder renamed or replaced meanwhile does to them, and that the
// descriptors stay few and are closed when the listings are forgotten.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_calls.h"
#include "tests/support/temp_dir.h"

namespace stowfold::posix {
namespace {

namespace fs = std::filesystem;
using stowfold::testing::ReadFileBytes;
using stowfold::testing::TempDir;
using stowfold::testing::WriteFileBytes;

long OpenDescriptors() {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

std::string ReadWhole(FileSystem& files, const std::string& path) {
    const std::unique_ptr<RandomAccessFile> file = files.OpenRandomAccess(path);
    std::string bytes(file->Size(), '\0');
    bytes.resize(file->ReadAt(0, bytes.data(), bytes.size()));
    file->Close();
    return bytes;
}

// The real calls, keeping what each rename was given.
class RecordingCalls final : public SystemCalls {
  public:
    struct Named {
        bool in_held_folder;
        std::string name;
        std::string path;
    };

    int RenameNoReplace(const FileAt& from, const FileAt& to) override {
        renames.push_back({NamedAs(from), NamedAs(to)});
        return SystemCalls::RenameNoReplace(from, to);
    }

    std::vector<std::vector<Named>> renames;

  private:
    static Named NamedAs(const FileAt& file) {
        return Named{file.InHeldFolder(), file.name, file.path};
    }
};

class PosixHeldFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFileBytes(Host("Game/Cache/K1.uxx"), "cached");
        fs::create_directories(Host("Game/Maps"));
    }
    std::string At(const std::string& relative) const { return temp_.text() + relative; }
    fs::path Host(const std::string& relative) const { return temp_.path() / relative; }

    TempDir temp_;
    std::shared_ptr<RecordingCalls> calls_ = std::make_shared<RecordingCalls>();
    PosixFileSystem files_{calls_};
};

TEST_F(PosixHeldFoldersTest, AMoveNamesBothEndsFromTheFolderAboveTheirs) {
    ASSERT_EQ(files_.FileSize(At("game/cache/k1.uxx")), 6u);
    ASSERT_TRUE(files_.MoveWithoutReplacing(At("game/cache/k1.uxx"), At("game/maps/DM-Deck.unr")));
    ASSERT_EQ(calls_->renames.size(), 1u);
    const auto& from = calls_->renames[0][0];
    const auto& to = calls_->renames[0][1];
    EXPECT_TRUE(from.in_held_folder);
    EXPECT_EQ(from.name, "Cache/K1.uxx");
    EXPECT_EQ(from.path, Host("Game/Cache/K1.uxx").string());
    EXPECT_TRUE(to.in_held_folder);
    EXPECT_EQ(to.name, "Maps/DM-Deck.unr");
    EXPECT_EQ(to.path, Host("Game/Maps/DM-Deck.unr").string());
    EXPECT_EQ(ReadFileBytes(Host("Game/Maps/DM-Deck.unr")), "cached");
}

// The held folder is the game folder: replaced by another of its path, the
// calls go by the path to the new one.
TEST_F(PosixHeldFoldersTest, AGameFolderReplacedMeanwhileIsUsedByItsPath) {
    ASSERT_EQ(files_.FileSize(At("Game/Cache/K1.uxx")), 6u);
    ASSERT_EQ(ReadWhole(files_, At("Game/Cache/K1.uxx")), "cached");
    fs::remove_all(Host("Game"));
    WriteFileBytes(Host("Game/Cache/K1.uxx"), "downloaded again");
    fs::create_directories(Host("Game/Maps"));

    EXPECT_EQ(files_.FileSize(At("Game/Cache/K1.uxx")), 16u);
    EXPECT_EQ(ReadWhole(files_, At("Game/Cache/K1.uxx")), "downloaded again");
    EXPECT_TRUE(files_.MoveWithoutReplacing(At("Game/Cache/K1.uxx"), At("Game/Maps/DM-A.unr")));
    EXPECT_EQ(ReadFileBytes(Host("Game/Maps/DM-A.unr")), "downloaded again");
}

// The entry's own folder is named in every call, so a cache folder renamed
// away gives up nothing, and the file stays where it went.
TEST_F(PosixHeldFoldersTest, ACacheFolderRenamedMeanwhileIsSeenAsItsPathShowsIt) {
    ASSERT_EQ(files_.FileSize(At("Game/Cache/K1.uxx")), 6u);
    fs::rename(Host("Game/Cache"), Host("Game/Old"));

    EXPECT_EQ(files_.FileSize(At("Game/Cache/K1.uxx")), std::nullopt);
    EXPECT_FALSE(files_.MoveWithoutReplacing(At("Game/Cache/K1.uxx"), At("Game/Maps/DM-A.unr")));
    EXPECT_FALSE(fs::exists(Host("Game/Maps/DM-A.unr")));
    EXPECT_EQ(ReadFileBytes(Host("Game/Old/K1.uxx")), "cached");
}

// A change above the held folder is followed: the run stays in the game
// folder it started in, whose cache and kind folders moved with it.
TEST_F(PosixHeldFoldersTest, AGameFolderRenamedMeanwhileIsFollowed) {
    ASSERT_EQ(files_.FileSize(At("Game/Cache/K1.uxx")), 6u);
    ASSERT_FALSE(files_.NameTaken(At("Game/Maps/DM-A.unr")));
    fs::rename(Host("Game"), Host("Moved"));

    EXPECT_TRUE(files_.MoveWithoutReplacing(At("Game/Cache/K1.uxx"), At("Game/Maps/DM-A.unr")));
    EXPECT_EQ(ReadFileBytes(Host("Moved/Maps/DM-A.unr")), "cached");
    EXPECT_FALSE(fs::exists(Host("Moved/Cache/K1.uxx")));
}

TEST_F(PosixHeldFoldersTest, HeldFoldersStayFewAndCloseWhenListingsAreForgotten) {
    // More folders than are ever held at once.
    constexpr int kFolders = 80;
    for (int number = 0; number < kFolders; ++number) {
        WriteFileBytes(Host("F" + std::to_string(number) + "/Sub/K.uxx"), std::string(number, 'x'));
    }
    const long before = OpenDescriptors();
    for (int round = 0; round < 2; ++round) {
        for (int number = 0; number < kFolders; ++number) {
            const std::string path = At("f" + std::to_string(number) + "/sub/k.UXX");
            ASSERT_EQ(files_.FileSize(path), static_cast<std::uint64_t>(number)) << path;
        }
        EXPECT_LE(OpenDescriptors(), before + 64);
        EXPECT_GT(OpenDescriptors(), before);
        files_.ForgetCachedListings();
        EXPECT_EQ(OpenDescriptors(), before) << "round " << round;
    }
    {
        PosixFileSystem brief_use;
        ASSERT_EQ(brief_use.FileSize(At("F3/Sub/K.uxx")), 3u);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace stowfold::posix
