// stowfold-sweep on game folders with the modes, owners and links that real
// ones have. The program runs as the CI machines run it, as root; where a
// mode is to refuse something, root's power to pass over modes is dropped
// for the run, so that the modes bind it as they bind a player.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/support/permission_override.h"

namespace stowfold::testing {
namespace {

class SweepPermissionsTest : public CliTest {
  protected:
    ProcessResult SweepBoundByModes() {
        ChildOptions options;
        options.bound_by_file_modes = true;
        return RunProcess(SweepProgramPath(), {game_.FolderText()}, store_.ChildEnvironment(),
                          options);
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

    ProcessResult run;
    {
        const ModeRestorer unlisted(game_.At("Maps"), 0333);
        run = SweepBoundByModes();
    }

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

}  // namespace
}  // namespace stowfold::testing
