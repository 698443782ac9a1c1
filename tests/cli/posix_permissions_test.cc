// stowfold-sweep on game folders with the modes, owners and links that real
// ones have. The program runs as the CI machines run it, as root; where a
// mode is to refuse something, root's power to pass over modes is dropped
// for the run, so that the modes bind it as they bind a player.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/exit_status.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/permission_override.h"

namespace stowfold::testing {
namespace {

class SweepPermissionsTest : public CliTest {
  protected:
    ProcessResult SweepBoundByModes(std::vector<std::string> arguments = {}) {
        ChildOptions options;
        options.bound_by_file_modes = true;
        arguments.push_back(game_.FolderText());
        return RunProcess(SweepProgramPath(), arguments, store_.ChildEnvironment(), options);
    }
};

// A kind folder that may be written but not listed (mode 0333) could hide a
// name that differs only in case: no move goes into it.
TEST_F(SweepPermissionsTest, AKindFolderThatCannotBeListedNeverGetsACaseTwin) {
    if (!PermissionOverrideCanBeDropped()) GTEST_SKIP() << "cannot drop root's power over modes";
    StoreAllValues();
    game_.WriteIndex({"K1=DM-Hidden.unr", "K2=DM-New.unr", "K3=Sky.utx"});
    for (const char* key : {"K1", "K2", "K3"}) game_.AddCachedPackage(key);
    WriteFileBytes(game_.At("Maps/dm-hidden.UNR"), "installed");

    ProcessResult preview;
    ProcessResult run;
    {
        const ModeRestorer unlisted(game_.At("Maps"), 0333);
        preview = SweepBoundByModes({"--dry-run"});
        run = SweepBoundByModes();
    }

    // The preview foresees the same refusals.
    EXPECT_EQ(preview.exit_status, 1) << preview.err;
    EXPECT_EQ(preview.out, run.out);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_EQ(LinesOf(run.out),
              (std::vector<std::string>{"------------------", "Processing files.....",
                                        "Map: DM-Hidden.unr - error (file exists)",
                                        "Map: DM-New.unr - error (file exists)",
                                        "Textures: Sky.utx - copied", "Done",
                                        "------------------", " "}));
    EXPECT_EQ(NamesIn(game_.At("Maps")), std::vector<std::string>{"dm-hidden.UNR"});
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK1=DM-Hidden.unr\r\nK2=DM-New.unr\r\n");
    EXPECT_EQ(NamesIn(game_.At("Cache")),
              (std::vector<std::string>{"K1.uxx", "K2.uxx", "cache.ini"}));
}

struct stat StatOf(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
    return info;
}

// A run as root (with sudo, say) gives back "cache.ini" and the store file
// with the modes, owner and group they had, so that the game and the player
// can still write them. A run as a user keeps the modes.
TEST_F(SweepPermissionsTest, TheIndexAndTheStoreKeepTheirModesAndOwners) {
    const bool as_root = geteuid() == 0;
    constexpr uid_t kPlayer = 4321;
    constexpr gid_t kPlayers = 4322;
    StoreAllValues();
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");
    const std::filesystem::path index = game_.At("Cache/cache.ini");
    const std::filesystem::path store_file = store_.StoreFile();
    ASSERT_EQ(chmod(index.c_str(), 0660), 0);
    ASSERT_EQ(chmod(store_file.c_str(), 0640), 0);
    if (as_root) {
        ASSERT_EQ(chown(index.c_str(), kPlayer, kPlayers), 0);
        ASSERT_EQ(chown(store_file.c_str(), kPlayer, kPlayers), 0);
    }

    const ProcessResult run = Sweep({"--save", game_.FolderText()});

    ASSERT_EQ(run.exit_status, kExitDone) << run.err;
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\n");
    EXPECT_EQ(store_.Read("UTDir")->data.substr(0, game_.folder().string().size()),
              game_.folder().string());
    for (const std::filesystem::path& file : {index, store_file}) {
        SCOPED_TRACE(file);
        const struct stat info = StatOf(file);
        EXPECT_EQ(info.st_mode & 07777, file == index ? 0660u : 0640u);
        if (as_root) {
            EXPECT_EQ(info.st_uid, kPlayer);
            EXPECT_EQ(info.st_gid, kPlayers);
        }
    }
}

dev_t DeviceOf(const std::filesystem::path& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// A "cache.ini" or store file that is a symbolic link stays one: the file
// behind it gets the new content, in its own folder and on its own file
// system, and nothing is left beside it.
TEST_F(SweepPermissionsTest, AnIndexAndAStoreBehindSymbolicLinksStayBehindThem) {
    struct Place {
        const char* what;
        std::filesystem::path folder;
    };
    std::vector<Place> places{{"beside the game", temp_.path() / "Shared"}};
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path other = shm / ("stowfold-links-" + std::to_string(getpid()));
    if (std::filesystem::is_directory(shm) && DeviceOf(shm) != DeviceOf(temp_.path())) {
        places.push_back({"on another file system", other});
    }
    struct RemoveOnExit {
        std::filesystem::path folder;
        ~RemoveOnExit() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } remove_on_exit{other};
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        std::filesystem::remove_all(place.folder);
        std::filesystem::create_directories(place.folder);
        StoreAllValues();
        game_.WriteIndex({"K1=DM-A.unr"});
        game_.AddCachedPackage("K1");
        const std::filesystem::path index = game_.At("Cache/cache.ini");
        const std::filesystem::path store_file = store_.StoreFile();
        for (const auto& [file, moved] : {std::pair{index, place.folder / "cache.ini"},
                                          std::pair{store_file, place.folder / "user.reg"}}) {
            std::filesystem::copy_file(file, moved);
            std::filesystem::remove(file);
        }
        // The index's link is relative, as "ln -s" makes one between folders.
        const std::filesystem::path index_link =
            std::filesystem::relative(place.folder / "cache.ini", index.parent_path());
        std::filesystem::create_symlink(index_link, index);
        std::filesystem::create_symlink(place.folder / "user.reg", store_file);

        const ProcessResult run = Sweep({"--save", game_.FolderText()});

        ASSERT_EQ(run.exit_status, kExitDone) << run.err;
        EXPECT_TRUE(std::filesystem::is_symlink(index));
        EXPECT_EQ(std::filesystem::read_symlink(index), index_link);
        EXPECT_TRUE(std::filesystem::is_symlink(store_file));
        EXPECT_EQ(ReadFileBytes(place.folder / "cache.ini"), "[Cache]\r\n");
        EXPECT_NE(ReadFileBytes(place.folder / "user.reg").find(game_.folder().string()),
                  std::string::npos);
        EXPECT_EQ(NamesIn(place.folder), (std::vector<std::string>{"cache.ini", "user.reg"}));
        EXPECT_EQ(NamesIn(game_.At("Cache")), std::vector<std::string>{"cache.ini"});
        std::filesystem::remove(index);
        std::filesystem::remove(store_file);
        std::filesystem::remove(game_.At("Maps/DM-A.unr"));
    }
}

}  // namespace
}  // namespace stowfold::testing
