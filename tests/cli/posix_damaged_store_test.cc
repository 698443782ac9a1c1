#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/cli_fixture.h"

// Only a store file can be damaged: a registry key that opens always parses.
namespace stowfold::testing {
namespace {

using ::testing::StartsWith;

using SweepRunTest = CliTest;

// A store file that does not parse stops everything before the run, and is
// left as it was.
TEST_F(SweepRunTest, ADamagedStoreFileEndsWithStatusThreeAndIsKept) {
    for (const LoadingCommand& c : LoadingCommands()) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(store_.StoreFile(), "damaged\r\n");
        game_.WriteIndex({"K1=DM-A.unr"});
        game_.AddCachedPackage("K1");

        const ProcessResult run = Sweep(c.arguments);
        EXPECT_EQ(run.exit_status, 3);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, StartsWith("Stowfold: "));
        EXPECT_EQ(ReadFileBytes(store_.StoreFile()), "damaged\r\n");

        EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
        EXPECT_FALSE(game_.Holds("Cache/cache.new"));
    }
}

}  // namespace
}  // namespace stowfold::testing
