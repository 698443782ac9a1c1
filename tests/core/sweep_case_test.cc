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
        std::filesystem::create_directories(Game(folder));
    }
    WriteFileBytes(Game("cache/CACHE.INI"), "[Cache]\r\nABC=DM-Case.unr\r\nDEF=Keep.txt\r\n");
    WriteFileBytes(Game("cache/abc.UXX"), "the map");

    Sweep();

    EXPECT_EQ(ProcessingLines(), Lines{"Map: DM-Case.unr - copied"});
    EXPECT_EQ(ReadFileBytes(Game("MAPS/DM-Case.unr")), "the map");
    EXPECT_EQ(ReadFileBytes(Game("cache/CACHE.INI")), "[Cache]\r\nDEF=Keep.txt\r\n");
    EXPECT_EQ(NamesIn(dir_.path()),
              (std::vector<std::string>{"MAPS", "SYSTEM", "SoUnDs", "cache", "music", "textures"}));
    ASSERT_EQ(NamesIn(Game("cache")).size(), 1u);
#ifndef _WIN32
    // Where the host tells case apart, the index keeps the name it had.
    EXPECT_EQ(NamesIn(Game("cache")), std::vector<std::string>{"CACHE.INI"});
#endif
    EXPECT_EQ(NamesIn(Game("MAPS")), std::vector<std::string>{"DM-Case.unr"});
}

TEST_F(SweepTest, TargetExistingInAnotherCaseIsNotReplaced) {
    MakeGameFolders();
    WriteFileBytes(Game("Textures/sky.UTX"), "older sky");
    WriteIndexLines({"K=Sky.utx"});
    WriteCachedPackage("K");

    Sweep();

    EXPECT_EQ(ProcessingLines(), Lines{"Textures: Sky.utx - error (file exists)"});
    EXPECT_EQ(NamesIn(Game("Textures")), std::vector<std::string>{"sky.UTX"});
    EXPECT_EQ(ReadFileBytes(Game("Textures/sky.UTX")), "older sky");
    EXPECT_EQ(ReadFileBytes(Game("Cache/K.uxx")), "package K");
    EXPECT_EQ(Index(), "[Cache]\r\nK=Sky.utx\r\n");
    EXPECT_EQ(boxes_.at(0).first, MessageKind::kWarning);
}

}  // namespace
}  // namespace stowfold::testing
