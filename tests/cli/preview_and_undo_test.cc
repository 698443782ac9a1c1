/*
 * Runs the sweep program on a small game folder and checks that a dry run foretells a run without
 * changing anything, and that undo takes a run back. Most tests build the same two-package game,
 * sweep it, and compare the folder, the log and the exit status with what stood before. Undo
 * depends on the journal that the run before it left in the store's journal folder, so the order
 * of the sweeps within a test matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/support/tree_snapshot.h"

namespace stowfold::testing {
namespace {

using ::testing::HasSubstr;

class PreviewAndUndoTest : public CliTest {
  protected:
    // One map that moves, one texture whose name is taken.
    void MakeGame() {
        // Sky.utx collides with the installed sky.UTX although the case differs. A finished run on
        // this game therefore moves K1, leaves K2 and ends with status 1, which is the status the
        // tests below expect of it.
        game_.WriteIndex({"K1=DM-A.unr", "K2=Sky.utx"});
        game_.AddCachedPackage("K1");
        game_.AddCachedPackage("K2");
        WriteFileBytes(game_.folder() / "Textures" / "sky.UTX", "installed");
    }
    std::filesystem::path OnlyJournal() const {
        const std::vector<std::string> names = NamesIn(store_.journals());
        // This check lets the function go on, as an ASSERT cannot be used where a value is
        // returned. With no journal at all, at(0) then throws and the test fails there.
        EXPECT_EQ(names.size(), 1u);
        return store_.journals() / names.at(0);
    }
};

// At the first start a run saves the settings; the dry run saves nothing,
// writes no journal and changes no file, and tells what the run then does.
TEST_F(PreviewAndUndoTest, ADryRunLogsTheRunAndChangesNothing) {
    MakeGame();
    // No settings are stored before this, so the program starts as it would for the first time,
    // when a real run would save them.
    const TreeSnapshot before = SnapshotOf(game_.folder());

    const ProcessResult dry = Sweep({"--dry-run", game_.FolderText()});

    EXPECT_EQ(dry.exit_status, 1);
    EXPECT_EQ(dry.err,
              "Dry run: nothing was changed.\n"
              "Warning: Done. Some Errors encountered. See Log for Errors\n");
    EXPECT_EQ(SnapshotOf(game_.folder()), before);
    EXPECT_TRUE(store_.Read().empty()) << "the dry run saved the settings";
    EXPECT_FALSE(std::filesystem::exists(store_.journals()));

    // The real run works on the folder the dry run has seen. Had the dry run moved anything, the
    // two logs would differ.
    const ProcessResult run = Sweep({game_.FolderText()});
    EXPECT_EQ(run.exit_status, dry.exit_status);
    EXPECT_EQ(run.out, dry.out);
    EXPECT_THAT(run.out,
                HasSubstr("\nMap: DM-A.unr - copied\nTextures: Sky.utx - error (file exists)\n"));
}

// Its standard error begins with the same line when an error ends it.
TEST_F(PreviewAndUndoTest, ADryRunThatAnErrorEndsSaysSoFirst) {
    MakeGame();
    const auto working_file = game_.folder() / "Cache" / "cache.new";
    WriteFileBytes(working_file, "");
    // Without the write permission the working file cannot be replaced. The dry run must find this
    // out too, although it would not write the file.
    std::filesystem::permissions(working_file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);

    const ProcessResult dry = Sweep({"--dry-run", game_.FolderText()});

    EXPECT_EQ(dry.exit_status, 3);
    EXPECT_EQ(dry.err, "Dry run: nothing was changed.\nStowfold: File access denied.\n");
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
}

TEST_F(PreviewAndUndoTest, UndoTakesTheLastRunBackOnce) {
    MakeGame();
    const TreeSnapshot before = SnapshotOf(game_.folder());
    // Status 1 comes from the taken name Sky.utx and is the expected end of this run.
    ASSERT_EQ(Sweep({game_.FolderText()}).exit_status, 1);

    const ProcessResult undo = Sweep({"--undo", game_.FolderText()});

    EXPECT_EQ(undo.exit_status, 0);
    // Sky.utx has no line, because the run did not move it and there is nothing to take back.
    EXPECT_EQ(undo.out, "------------------\nMap: DM-A.unr - restored\n------------------\n \n");
    EXPECT_EQ(undo.err, "Information: Last run undone\n");
    EXPECT_EQ(SnapshotOf(game_.folder()), before);

    // The first undo used up the journal, so the second finds none, logs an empty frame and ends
    // with status 2.
    const ProcessResult again = Sweep({"--undo", game_.FolderText()});
    EXPECT_EQ(again.exit_status, 2);
    EXPECT_EQ(again.out, "------------------\n------------------\n \n");
    EXPECT_EQ(again.err, "Information: Nothing to undo\n");
}

// Without FOLDER, the saved folder is the one undone, as for a run.
TEST_F(PreviewAndUndoTest, UndoWithoutAFolderTakesTheSavedOne) {
    // The game's own folder is stored here, where StoreAllValues would store a fixed path. Both
    // sweeps below read it, as neither names a folder.
    store_.Write(StoredValues(true, game_.folder().string(), ""));
    MakeGame();
    ASSERT_EQ(Sweep({}).exit_status, 1);
    EXPECT_EQ(Sweep({"--undo"}).exit_status, 0);
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
    EXPECT_FALSE(game_.Holds("Maps/DM-A.unr"));
}

TEST_F(PreviewAndUndoTest, UndoLeavesANewerFileInTheCacheAndEndsWithStatusOne) {
    MakeGame();
    ASSERT_EQ(Sweep({game_.FolderText()}).exit_status, 1);
    // The run moved K1 out of the cache, and this puts a different file under the same key. Undo
    // must not overwrite it, so the map has to stay in Maps.
    WriteFileBytes(game_.folder() / "Cache" / "K1.uxx", "downloaded again");

    const ProcessResult undo = Sweep({"--undo", game_.FolderText()});

    EXPECT_EQ(undo.exit_status, 1);
    EXPECT_THAT(undo.out, HasSubstr("\nMap: DM-A.unr - not restored (another file is in the "
                                    "cache under its key)\n"));
    EXPECT_EQ(undo.err, "Warning: Undo done. Some packages not restored. See Log\n");
    EXPECT_EQ(ReadFileBytes(game_.folder() / "Cache" / "K1.uxx"), "downloaded again");
    EXPECT_TRUE(game_.Holds("Maps/DM-A.unr"));
}

TEST_F(PreviewAndUndoTest, ADamagedJournalEndsWithStatusThreeAndChangesNothing) {
    MakeGame();
    ASSERT_EQ(Sweep({game_.FolderText()}).exit_status, 1);
    const std::filesystem::path journal = OnlyJournal();
    // The first 40 bytes leave a journal that breaks off early.
    const std::string damaged = ReadFileBytes(journal).substr(0, 40);
    WriteFileBytes(journal, damaged);
    // Taken after the run, because a refused undo must leave the swept state in place and not the
    // one before it.
    const TreeSnapshot after_run = SnapshotOf(game_.folder());

    const ProcessResult undo = Sweep({"--undo", game_.FolderText()});

    EXPECT_EQ(undo.exit_status, 3);
    // The text stops before the line number, so the test does not depend on where the parser gives
    // up.
    EXPECT_THAT(undo.out, HasSubstr("\nUndo journal damaged.(" + journal.string() + ", line "));
    EXPECT_EQ(undo.err, "Error: Undo journal damaged. Nothing was changed.\n");
    EXPECT_EQ(SnapshotOf(game_.folder()), after_run);
    EXPECT_EQ(ReadFileBytes(journal), damaged);
}

}  // namespace
}  // namespace stowfold::testing
