#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/sweep_fixture.h"

namespace stowfold::testing {
namespace {

using Lines = std::vector<std::string>;

// The game's own file system ignores case; the run relies on that.
TEST_F(SweepTest, FoldersAndIndexAreFoundWhateverTheirCase) {
    for (const char* folder : {"cache", "MAPS", "music", "SoUnDs", "SYSTEM", "textures"}) {
        std::filesystem::create_directories(game_.At(folder));
    }
    WriteFileBytes(game_.At("cache/CACHE.INI"), "[Cache]\r\nABC=DM-Case.unr\r\nDEF=Keep.txt\r\n");
    WriteFileBytes(game_.At("cache/abc.UXX"), "the map");

    Sweep();

    EXPECT_EQ(ProcessingLines(), Lines{"Map: DM-Case.unr - copied"});
    EXPECT_EQ(ReadFileBytes(game_.At("MAPS/DM-Case.unr")), "the map");
    EXPECT_EQ(ReadFileBytes(game_.At("cache/CACHE.INI")), "[Cache]\r\nDEF=Keep.txt\r\n");
    EXPECT_EQ(NamesIn(game_.folder()),
              (std::vector<std::string>{"MAPS", "SYSTEM", "SoUnDs", "cache", "music", "textures"}));
    ASSERT_EQ(NamesIn(game_.At("cache")).size(), 1u);
#ifndef _WIN32
    // Where the host tells case apart, the index keeps the name it had.
    EXPECT_EQ(NamesIn(game_.At("cache")), std::vector<std::string>{"CACHE.INI"});
#endif
    EXPECT_EQ(NamesIn(game_.At("MAPS")), std::vector<std::string>{"DM-Case.unr"});
}

TEST_F(SweepTest, TargetExistingInAnotherCaseIsNotReplaced) {
    game_.MakeFolders();
    WriteFileBytes(game_.At("Textures/sky.UTX"), "older sky");
    game_.WriteIndex({"K=Sky.utx"});
    game_.AddCachedPackage("K");

    Sweep();

    EXPECT_EQ(ProcessingLines(), Lines{"Textures: Sky.utx - error (file exists)"});
    EXPECT_EQ(NamesIn(game_.At("Textures")), std::vector<std::string>{"sky.UTX"});
    EXPECT_EQ(ReadFileBytes(game_.At("Textures/sky.UTX")), "older sky");
    EXPECT_EQ(ReadFileBytes(game_.At("Cache/K.uxx")), "package K");
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK=Sky.utx\r\n");
    EXPECT_EQ(boxes_.at(0).first, MessageKind::kWarning);
}

}  // namespace
}  // namespace stowfold::testing
