// A disk that fills up, made real: a small tmpfs in a mount namespace of
// the test's own. Where mounting is not allowed the tests are skipped; the
// core's fault suites inject the same errors through a wrapper.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "platform/posix/reg_file_format.h"
#include "tests/robustness/scratch_mounts.h"
#include "tests/support/journal_folder.h"
#include "tests/support/sample_game.h"
#include "tests/support/sweep_program.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {
namespace {

namespace fs = std::filesystem;

// Writes until the file system refuses.
void FillUp(const fs::path& file) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), out) == block.size() &&
           std::fflush(out) == 0) {
    }
    std::fclose(out);
}

#define REQUIRE_MOUNTED(tmpfs) \
    if (!(tmpfs).mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << (tmpfs).why()

TEST(FullDiskTest, AWorkingFileThatDoesNotFitEndsTheRunWithErrorNumber28) {
    ScratchTmpfs disk(1 << 20);
    REQUIRE_MOUNTED(disk);
    SampleGame game(disk.path());
    std::vector<std::string> lines{"K1=DM-A.unr"};
    // More than half of the disk, so the working file cannot fit beside it.
    for (int i = 0; i < 14000; ++i) {
        lines.push_back("K" + std::to_string(i) + "=Notes-of-a-longer-name-" + std::to_string(i) +
                        ".txt");
    }
    game.WriteIndex(lines);
    const std::string old_index = game.ReadIndex();
    WriteFileBytes(game.At("Cache/K1.uxx"), "A");

    const ProcessResult output = SweepOnce(game);
    EXPECT_EQ(output.exit_status, kExitError);
    EXPECT_EQ(output.err, "Stowfold: I/O error 28.\n");
    EXPECT_TRUE(game.ReadIndex() == old_index) << "the index changed";
    EXPECT_EQ(ReadFileBytes(game.At("Maps/DM-A.unr")), "A");
    const std::vector<std::string> log = LinesOf(output.out);
    EXPECT_EQ(log.back(), "Map: DM-A.unr - copied");
}

TEST(FullDiskTest, AMoveOntoAFullFileSystemFailsAndLeavesNoPartialCopy) {
    ScratchTmpfs disk(64 << 10);
    REQUIRE_MOUNTED(disk);
    SampleGame game;
    fs::remove(game.At("Maps"));
    fs::create_directory_symlink(disk.path(), game.At("Maps"));
    game.WriteIndex({"K1=DM-Big.unr", "K2=DM-Small.unr"});
    const std::string big(256 << 10, 'b');
    WriteFileBytes(game.At("Cache/K1.uxx"), big);
    WriteFileBytes(game.At("Cache/K2.uxx"), "small");

    const ProcessResult output = SweepOnce(game);
    EXPECT_EQ(output.exit_status, kExitDoneWithErrors) << output.err;
    const std::vector<std::string> log = LinesOf(output.out);
    EXPECT_EQ(log.at(2), "Map: DM-Big.unr - error (file exists)");
    EXPECT_EQ(log.at(3), "Map: DM-Small.unr - copied");
    EXPECT_EQ(ReadFileBytes(game.At("Cache/K1.uxx")), big);
    std::vector<std::string> on_disk;
    for (const auto& entry : fs::directory_iterator(disk.path())) {
        on_disk.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(on_disk, std::vector<std::string>{"DM-Small.unr"});
    EXPECT_EQ(game.ReadIndex(), "[Cache]\r\nK1=DM-Big.unr\r\n");
}

// The store cannot be created on a full disk: as when the key cannot be
// created, nothing is said and the run ends as it would.
TEST(FullDiskTest, AStoreOnAFullDiskIsNotWrittenAndTheRunEndsAsUsual) {
    ScratchTmpfs disk(64 << 10);
    REQUIRE_MOUNTED(disk);
    FillUp(disk.path() / "filler");
    SampleGame game;
    game.WriteIndex({"K1=DM-A.unr"});
    WriteFileBytes(game.At("Cache/K1.uxx"), "A");

    const ScopedJournalFolder journals;

    const ProcessResult output =
        RunProcess(SweepProgramPath(), {"--save", game.FolderText()},
                   {"XDG_CONFIG_HOME=" + disk.path().string(), journals.ChildEnvironment()});
    EXPECT_EQ(output.exit_status, kExitDone);
    EXPECT_EQ(output.err, "Information: Completed successfully\n");
    EXPECT_EQ(ReadFileBytes(game.At("Maps/DM-A.unr")), "A");
    const fs::path store = disk.path() / "stowfold" / "user.reg";
    if (fs::exists(store)) {
        EXPECT_TRUE(posix::ParseRegFile(ReadFileBytes(store)).ok);
    }
    for (const auto& entry : fs::directory_iterator(disk.path() / "stowfold")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("user.reg.tmp"))
            << "a temporary store file was left";
    }
}

// The journal must be whole on the disk before the first move: where it
// does not fit, the run ends before anything moves, with the journal's place
// named, and no part of it is left behind.
TEST(FullDiskTest, AJournalThatDoesNotFitEndsTheRunBeforeAnyMove) {
    ScratchTmpfs disk(64 << 10);
    REQUIRE_MOUNTED(disk);
    fs::create_directories(disk.path() / "stowfold");
    FillUp(disk.path() / "filler");
    SampleGame game;
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i)
        lines.push_back("K" + std::to_string(i) + "=DM-" + std::to_string(i) + ".unr");
    game.WriteIndex(lines);
    const std::string old_index = game.ReadIndex();
    for (int i = 0; i < 2000; ++i) game.AddCachedPackage("K" + std::to_string(i), "A");
    const TempDir config_home;

    const ProcessResult output = RunProcess(SweepProgramPath(), {game.FolderText()},
                                            {"XDG_CONFIG_HOME=" + config_home.path().string(),
                                             "XDG_STATE_HOME=" + disk.path().string()});
    EXPECT_EQ(output.exit_status, kExitError);
    EXPECT_TRUE(output.err.starts_with("Stowfold: I/O error 28 (undo journal " +
                                       (disk.path() / "stowfold").string() + "/"))
        << output.err;
    EXPECT_EQ(LinesOf(output.out), std::vector<std::string>{"------------------"});
    EXPECT_EQ(game.ReadIndex(), old_index);
    EXPECT_TRUE(fs::is_empty(game.At("Maps")));
    EXPECT_TRUE(fs::is_empty(disk.path() / "stowfold")) << "a part of the journal was left";
}

}  // namespace
}  // namespace stowfold::testing
