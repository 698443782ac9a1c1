// stowfold-sweep as shells and services start it: its output or error piped
// into a reader that has gone, or closed from the start. The run reaches its
// end whatever becomes of its log, no file of the run takes a standard
// stream's place, and the exit status tells how the run went.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sample_game.h"
#include "tests/support/scoped_user_store.h"
#include "tests/support/sweep_program.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {
namespace {

using ::testing::Contains;

struct StreamsCase {
    const char* what;
    ChildOptions options;
};

const StreamsCase kStreamsCases[] = {
    {"output's reader gone", {StreamSetup::kUsual, StreamSetup::kReaderGone, StreamSetup::kUsual}},
    {"error's reader gone", {StreamSetup::kUsual, StreamSetup::kUsual, StreamSetup::kReaderGone}},
    {"both readers gone",
     {StreamSetup::kUsual, StreamSetup::kReaderGone, StreamSetup::kReaderGone}},
    {"input closed", {StreamSetup::kClosed, StreamSetup::kUsual, StreamSetup::kUsual}},
    {"output closed", {StreamSetup::kUsual, StreamSetup::kClosed, StreamSetup::kUsual}},
    {"input and output closed", {StreamSetup::kClosed, StreamSetup::kClosed, StreamSetup::kUsual}},
    {"error closed", {StreamSetup::kUsual, StreamSetup::kUsual, StreamSetup::kClosed}},
    {"all three closed", {StreamSetup::kClosed, StreamSetup::kClosed, StreamSetup::kClosed}},
};

// One move and one failed move: status 1, which a lost outcome would turn
// into another status, and a save at first start, which comes after the
// log's "Done".
TEST(SweepStreamsTest, AStreamWithoutAReaderOrClosedLeavesTheRunWholeAndItsStatus) {
    for (const StreamsCase& c : kStreamsCases) {
        SCOPED_TRACE(c.what);
        const SampleGame game;
        ScopedUserStore store;
        game.WriteIndex({"K1=DM-A.unr", "K2=Sky.utx", "K3=Readme.txt"});
        game.AddCachedPackage("K1");
        game.AddCachedPackage("K2");
        WriteFileBytes(game.At("Textures/Sky.utx"), "installed");

        const ProcessResult run = RunProcess(SweepProgramPath(), {game.FolderText()},
                                             store.ChildEnvironment(), c.options);

        ASSERT_EQ(run.exit_status, 1) << run.err;
        EXPECT_EQ(game.ReadIndex(), "[Cache]\r\nK2=Sky.utx\r\nK3=Readme.txt\r\n");
        EXPECT_EQ(ReadFileBytes(game.At("Maps/DM-A.unr")), "package K1");
        EXPECT_EQ(NamesIn(game.At("Cache")), (std::vector<std::string>{"K2.uxx", "cache.ini"}));
        EXPECT_THAT(store.Read(), Contains(StringValue("UTDir", game.folder().string())));
        if (c.options.out == StreamSetup::kUsual) {
            EXPECT_EQ(run.out,
                      "------------------\nProcessing files.....\nMap: DM-A.unr - copied\n"
                      "Textures: Sky.utx - error (file exists)\nDone\n------------------\n \n");
        }
        if (c.options.err == StreamSetup::kUsual) {
            EXPECT_EQ(run.err, "Warning: Done. Some Errors encountered. See Log for Errors\n");
        }
    }
}

// The same when the program is not started: its status is its own too.
TEST(SweepStreamsTest, ARunNotStartedTellsSoWithoutItsStreams) {
    const TempDir dir;
    const ScopedUserStore store;
    for (const StreamsCase& c : kStreamsCases) {
        SCOPED_TRACE(c.what);
        const ProcessResult run =
            RunProcess(SweepProgramPath(), {(dir.path() / "NoGame" / "System").string()},
                       store.ChildEnvironment(), c.options);
        EXPECT_EQ(run.exit_status, 2) << run.err;
    }
}

#ifndef _WIN32
// The pipe into `head` that people type: head reads its lines and leaves,
// while the run still has most of its log to write.
TEST(SweepStreamsTest, APipeIntoHeadThatHasItsLinesLeavesTheRunItsEnd) {
    constexpr int kPackages = 5000;  // a log well past what a pipe holds
    const SampleGame game;
    ScopedUserStore store;
    std::vector<std::string> lines;
    for (int i = 0; i < kPackages; ++i) {
        const std::string key = "K" + std::to_string(i);
        lines.push_back(key + "=DM-Map" + std::to_string(i) + ".unr");
        game.AddCachedPackage(key);
    }
    game.WriteIndex(lines);

    const ProcessResult run =
        RunProcess("/bin/bash",
                   {"-c", "\"$0\" \"$1\" | head -n 3; exit \"${PIPESTATUS[0]}\"",
                    SweepProgramPath(), game.FolderText()},
                   store.ChildEnvironment());

    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "------------------\nProcessing files.....\nMap: DM-Map0.unr - copied\n");
    EXPECT_EQ(run.err, "Information: Completed successfully\n");
    EXPECT_EQ(game.ReadIndex(), "[Cache]\r\n");
    EXPECT_EQ(NamesIn(game.At("Cache")), std::vector<std::string>{"cache.ini"});
    EXPECT_EQ(NamesIn(game.At("Maps")).size(), static_cast<std::size_t>(kPackages));
    EXPECT_THAT(store.Read(), Contains(StringValue("UTDir", game.folder().string())));
}
#endif

}  // namespace
}  // namespace stowfold::testing
