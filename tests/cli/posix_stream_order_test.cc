// Standard output and standard error sent to one file, as "2>&1" does: the
// buffered log must still come out in the order of events around each
// line that goes to standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace stowfold::testing {
namespace {

class StreamOrderTest : public CliTest {
  protected:
    // Runs stowfold-sweep with both streams written to one file; its bytes.
    std::string SweepIntoOneFile(const std::vector<std::string>& arguments) {
        const std::filesystem::path both = temp_.path() / "both.txt";
        std::vector<std::string> shell_arguments = {
            "-c", "exec \"$0\" \"$@\" >'" + both.string() + "' 2>&1", SweepProgramPath()};
        shell_arguments.insert(shell_arguments.end(), arguments.begin(), arguments.end());
        last_status_ = RunProcess("/bin/sh", shell_arguments, store_.ChildEnvironment()).exit_status;
        return ReadFileBytes(both);
    }

    int last_status_ = -1;
};

TEST_F(StreamOrderTest, TheOutcomeStandsBetweenDoneAndTheClosingRule) {
    StoreAllValues();
    std::vector<std::string> lines;
    std::string moved;
    // Enough lines to fill more than one block of the buffered stream.
    for (int i = 0; i < 2000; ++i) {
        const std::string key = "K" + std::to_string(i);
        lines.push_back(key + "=Map" + std::to_string(i) + ".unr");
        game_.AddCachedPackage(key);
        moved += "Map: Map" + std::to_string(i) + ".unr - copied\n";
    }
    game_.WriteIndex(lines);

    EXPECT_EQ(SweepIntoOneFile({game_.FolderText()}),
              "------------------\nProcessing files.....\n" + moved +
                  "Done\nInformation: Completed successfully\n------------------\n \n");
    EXPECT_EQ(last_status_, 0);
}

TEST_F(StreamOrderTest, ARunNotStartedShowsItsBoxAfterTheChecksLines) {
    StoreAllValues();
    std::filesystem::remove(game_.folder() / "Cache" / "cache.ini");

    EXPECT_EQ(SweepIntoOneFile({game_.FolderText()}),
              "------------------\nCache file not found\nJob altered.\n"
              "Error: Job could not be started. See Log for Errors.\n------------------\n \n");
    EXPECT_EQ(last_status_, 2);
}

TEST_F(StreamOrderTest, AnErrorThatEndsTheRunComesAfterTheLinesLoggedBeforeIt) {
    StoreAllValues();
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");
    // A read-only working file stands in the way.
    const std::filesystem::path working = game_.folder() / "Cache" / "cache.new";
    WriteFileBytes(working, "old");
    ASSERT_EQ(::chmod(working.c_str(), 0444), 0);

    EXPECT_EQ(SweepIntoOneFile({game_.FolderText()}),
              "------------------\nStowfold: File access denied.\n");
    EXPECT_EQ(last_status_, 3);
}

}  // namespace
}  // namespace stowfold::testing
