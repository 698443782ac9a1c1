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

#ifndef _WIN32
// Where the host tells case apart, a game folder may hold two folders whose
// names differ only in case. The run keeps to the one that its checks
// found, for the index, the packages and the moves alike.
TEST_F(SweepTest, CaseTwinFoldersAreOneFolderForTheWholeRun) {
    game_.MakeFolders();
    std::filesystem::create_directories(game_.At("cache"));
    std::filesystem::create_directories(game_.At("MAPS"));
    game_.WriteIndex({"K1=DM-A.unr", "K2=Sky.utx"});
    game_.AddCachedPackage("K1");
    game_.AddCachedPackage("K2");
    WriteFileBytes(game_.At("cache/K2.uxx"), "in the twin");

    Sweep();

    EXPECT_EQ(ProcessingLines(), (Lines{"Map: DM-A.unr - copied", "Textures: Sky.utx - copied"}));
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\n");
    EXPECT_EQ(NamesIn(game_.At("Cache")), std::vector<std::string>{"cache.ini"});
    EXPECT_EQ(ReadFileBytes(game_.At("Maps/DM-A.unr")), "package K1");
    EXPECT_EQ(ReadFileBytes(game_.At("Textures/Sky.utx")), "package K2");
    EXPECT_TRUE(std::filesystem::is_empty(game_.At("MAPS")));
    EXPECT_EQ(ReadFileBytes(game_.At("cache/K2.uxx")), "in the twin");
}
#endif

}  // namespace
}  // namespace stowfold::testing
