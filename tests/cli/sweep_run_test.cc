/*
 * Runs the sweep on a sample game and fixes what its caller sees for each outcome: status 0 for
 * success, 1 when a package could not be moved, 2 when a check stops the job and 3 for an I/O or
 * load error. The log goes to standard output and the closing message to standard error. Each test
 * prepares the store and the files, calls Sweep once per command, then checks that unmoved
 * packages are still in the cache.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace stowfold::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

using SweepRunTest = CliTest;

// Nothing is put into the store beforehand, which makes this a first start: the folder is saved
// although no option asks for it.
TEST_F(SweepRunTest, ASuccessfulRunLogsToStdoutAndSavesAtFirstStart) {
    game_.WriteIndex({"K1=DM-A.unr", "K2=Sky.utx"});
    game_.AddCachedPackage("K1");
    game_.AddCachedPackage("K2");

    const ProcessResult run = Sweep({game_.FolderText()});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out,
              "------------------\nProcessing files.....\nMap: DM-A.unr - copied\n"
              "Textures: Sky.utx - copied\nDone\n------------------\n \n");
    EXPECT_EQ(run.err, "Information: Completed successfully\n");
    EXPECT_TRUE(game_.Holds("Maps/DM-A.unr"));
    EXPECT_TRUE(game_.Holds("Textures/Sky.utx"));
    // Both entries were moved, so only the header line is left in the index.
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\n");
    EXPECT_THAT(store_.Read(), Contains(StringValue("UTDir", game_.folder().string())));
}

TEST_F(SweepRunTest, AFailedMoveEndsWithTheWarningAndStatusOne) {
    StoreAllValues();
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");
    // A file of the same name at the destination makes the move fail. The package must then stay
    // in the cache.
    WriteFileBytes(game_.folder() / "Maps" / "DM-A.unr", "already there");

    const ProcessResult run = Sweep({game_.FolderText()});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.out, HasSubstr("\nMap: DM-A.unr - error (file exists)\n"));
    EXPECT_EQ(run.err, "Warning: Done. Some Errors encountered. See Log for Errors\n");
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
}

TEST_F(SweepRunTest, AFailedCheckMeansNotStartedAndStatusTwo) {
    StoreAllValues();
    game_.WriteIndex({"K1=DM-A.unr"});
    // This call removes a directory only when it is empty, and throws otherwise.
    std::filesystem::remove(game_.folder() / "Maps");

    const ProcessResult run = Sweep({game_.FolderText()});

    EXPECT_EQ(run.exit_status, 2);
    // Appending an empty path adds the platform's separator, so the expected message has the
    // folder, one separator and "Maps".
    EXPECT_EQ(run.out, "------------------\nUT maps directory not found.(" +
                           (game_.folder() / "").string() +
                           "Maps)\nJob altered.\n------------------\n \n");
    EXPECT_EQ(run.err, "Error: Job could not be started. See Log for Errors.\n");
}

// With no FOLDER the saved folder is used, as the window shows it.
TEST_F(SweepRunTest, WithoutAFolderTheSavedOneIsUsed) {
    store_.Write(StoredValues(true, game_.folder().string(), ""));
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");

    const ProcessResult run = Sweep({});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(game_.Holds("Maps/DM-A.unr"));
}

TEST_F(SweepRunTest, AnIoErrorEndsTheRunWithStatusThree) {
    StoreAllValues();
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");
    // The run needs to write this file. Taking away the owner's write permission makes that fail
    // before "Processing files....." is logged, so the output holds only the first rule.
    const auto working_file = game_.folder() / "Cache" / "cache.new";
    WriteFileBytes(working_file, "");
    std::filesystem::permissions(working_file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);

    const ProcessResult run = Sweep({game_.FolderText()});

    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.out, "------------------\n");
    EXPECT_EQ(run.err, "Stowfold: File access denied.\n");
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
}

// A store that cannot be loaded stops everything before the run.
TEST_F(SweepRunTest, ALoadErrorEndsWithStatusThreeAndRunsNothing) {
    std::vector<StoredValue> wrong_type = StoredValues(true, "c:\\UT", "");
    // Relies on CopyMaps being the first element that StoredValues returns. The value becomes a
    // string where a number is expected.
    wrong_type[0] = StringValue("CopyMaps", "yes");
    for (const LoadingCommand& c : LoadingCommands()) {
        SCOPED_TRACE(c.name);
        // Store and files are set up again for each command, so what one command did cannot hide a
        // failure of the next.
        store_.Write(wrong_type);
        game_.WriteIndex({"K1=DM-A.unr"});
        game_.AddCachedPackage("K1");

        ProcessResult run = Sweep(c.arguments);
        EXPECT_EQ(run.exit_status, 3);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Stowfold: Invalid data type for 'CopyMaps'\n");

        EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
        // The working file would show that a run had begun, even if it had moved nothing.
        EXPECT_FALSE(game_.Holds("Cache/cache.new"));
    }
}

}  // namespace
}  // namespace stowfold::testing
