// stowfold-sweep with and without --check-packages on one game folder that
// holds each case the check tells apart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/support/package_bytes.h"

namespace stowfold::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

constexpr const char* kSound = "8B4CF5D111D3A2E65000A28C1B6D1A01";
constexpr const char* kCut = "8B4CF5D111D3A2E65000A28C1B6D1A02";
constexpr const char* kOtherTag = "8B4CF5D111D3A2E65000A28C1B6D1A03";
constexpr const char* kNotItsKey = "8B4CF5D111D3A2E65000A28C1B6D1A04";
constexpr const char* kDuplicate = "8B4CF5D111D3A2E65000A28C1B6D1A05";
constexpr const char* kOtherVersion = "8B4CF5D111D3A2E65000A28C1B6D1A06";
constexpr const char* kInstalledVersion = "0D0E0F1011D3A2E65000A28C1B6D1A06";
constexpr const char* kSameGuidOtherBytes = "8B4CF5D111D3A2E65000A28C1B6D1A07";
constexpr const char* kOldForm = "8B4CF5D111D3A2E65000A28C1B6D1A08";
constexpr const char* kSmallLetters = "8b4cf5d111d3a2e65000a28c1b6d1a0a";
constexpr const char* kPlainKeyGuid = "0102030405060708090A0B0C0D0E0F10";

using CheckPackagesTest = CliTest;

// One line of each case; the installed files in the kinds' folders.
void MakeOneOfEachCase(const SampleGame& game) {
    game.WriteIndex({
        std::string(kSound) + "=DM-New.unr",
        std::string(kCut) + "=DM-Cut.unr",
        std::string(kOtherTag) + "=Sky.utx",
        std::string(kNotItsKey) + "=Song.umx",
        std::string(kDuplicate) + "=DM-Deck.unr",
        std::string(kOtherVersion) + "=Botpack.u",
        std::string(kSameGuidOtherBytes) + "=Wind.uax",
        std::string(kOldForm) + "=DM-Old.unr",
        std::string(kSmallLetters) + "=Rock.utx",
        "MyLevel=DM-Own.unr",
    });
    game.AddCachedPackage(kSound, PackageBytes(kSound, "new map"));
    game.AddCachedPackage(kCut, PackageBytes(kCut).substr(0, 40));
    std::string other_tag = PackageBytes(kOtherTag);
    other_tag[3] = 'X';
    game.AddCachedPackage(kOtherTag, other_tag);
    game.AddCachedPackage(kNotItsKey, PackageBytes(kSound));
    game.AddCachedPackage(kDuplicate, PackageBytes(kDuplicate, "deck"));
    WriteFileBytes(game.At("Maps/dm-deck.unr"), PackageBytes(kDuplicate, "deck"));
    game.AddCachedPackage(kOtherVersion, PackageBytes(kOtherVersion, "botpack 2"));
    WriteFileBytes(game.At("System/Botpack.u"), PackageBytes(kInstalledVersion, "botpack 1"));
    game.AddCachedPackage(kSameGuidOtherBytes, PackageBytes(kSameGuidOtherBytes, "cached"));
    WriteFileBytes(game.At("Sounds/Wind.uax"), PackageBytes(kSameGuidOtherBytes, "edited"));
    game.AddCachedPackage(kOldForm, OldFormPackageBytes(kOldForm, "old map"));
    game.AddCachedPackage(kSmallLetters, PackageBytes(kSmallLetters));
    game.AddCachedPackage("MyLevel", PackageBytes(kPlainKeyGuid));
}

std::string Framed(const std::string& processing) {
    return "------------------\nProcessing files.....\n" + processing +
           "Done\n------------------\n \n";
}

TEST_F(CheckPackagesTest, EachCaseHasItsFate) {
    StoreAllValues();
    MakeOneOfEachCase(game_);

    const ProcessResult run = Sweep({"--check-packages", game_.FolderText()});

    EXPECT_EQ(run.out, Framed("Map: DM-New.unr - copied\n"
                              "Map: DM-Cut.unr - error (damaged package)\n"
                              "Textures: Sky.utx - error (damaged package)\n"
                              "Music: Song.umx - error (damaged package)\n"
                              "Map: DM-Deck.unr - already installed\n"
                              "System: Botpack.u - kept (another version installed)\n"
                              "Sounds: Wind.uax - error (file exists)\n"
                              "Map: DM-Old.unr - copied\n"
                              "Textures: Rock.utx - copied\n"
                              "Map: DM-Own.unr - copied\n"));
    EXPECT_EQ(run.err, "Warning: Done. Some Errors encountered. See Log for Errors\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(game_.ReadIndex(), IndexBytes({
                                     std::string(kCut) + "=DM-Cut.unr",
                                     std::string(kOtherTag) + "=Sky.utx",
                                     std::string(kNotItsKey) + "=Song.umx",
                                     std::string(kOtherVersion) + "=Botpack.u",
                                     std::string(kSameGuidOtherBytes) + "=Wind.uax",
                                 }));
    // The damaged and the other versions stay cached, the duplicate is gone.
    for (const char* key : {kCut, kOtherTag, kNotItsKey, kOtherVersion, kSameGuidOtherBytes}) {
        EXPECT_TRUE(game_.Holds(std::string("Cache/") + key + ".uxx")) << key;
    }
    EXPECT_FALSE(game_.Holds(std::string("Cache/") + kDuplicate + ".uxx"));
    EXPECT_EQ(ReadFileBytes(game_.At("Maps/dm-deck.unr")), PackageBytes(kDuplicate, "deck"));
    EXPECT_EQ(ReadFileBytes(game_.At("System/Botpack.u")),
              PackageBytes(kInstalledVersion, "botpack 1"));
    EXPECT_EQ(ReadFileBytes(game_.At("Sounds/Wind.uax")),
              PackageBytes(kSameGuidOtherBytes, "edited"));
    EXPECT_EQ(ReadFileBytes(game_.At("Maps/DM-New.unr")), PackageBytes(kSound, "new map"));
    EXPECT_EQ(ReadFileBytes(game_.At("Maps/DM-Old.unr")), OldFormPackageBytes(kOldForm, "old map"));
    EXPECT_TRUE(game_.Holds("Textures/Rock.utx"));
    EXPECT_TRUE(game_.Holds("Maps/DM-Own.unr"));
    EXPECT_FALSE(game_.Holds("Maps/DM-Cut.unr"));
    EXPECT_FALSE(game_.Holds("Textures/Sky.utx"));
    EXPECT_FALSE(game_.Holds("Music/Song.umx"));
}

// Off, the run knows names alone: every conflict is an error and every
// file is moved, whatever it holds.
TEST_F(CheckPackagesTest, WithTheCheckOffTheRunGoesByNamesAlone) {
    const std::string unchecked_log = Framed(
        "Map: DM-New.unr - copied\n"
        "Map: DM-Cut.unr - copied\n"
        "Textures: Sky.utx - copied\n"
        "Music: Song.umx - copied\n"
        "Map: DM-Deck.unr - error (file exists)\n"
        "System: Botpack.u - error (file exists)\n"
        "Sounds: Wind.uax - error (file exists)\n"
        "Map: DM-Old.unr - copied\n"
        "Textures: Rock.utx - copied\n"
        "Map: DM-Own.unr - copied\n");
    const std::string kept_index = IndexBytes({std::string(kDuplicate) + "=DM-Deck.unr",
                                               std::string(kOtherVersion) + "=Botpack.u",
                                               std::string(kSameGuidOtherBytes) + "=Wind.uax"});
    struct Case {
        const char* what;
        std::optional<std::uint32_t> stored;  // CheckPackages, when stored
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"nothing stored, no option", std::nullopt, {}},
        {"stored off", 0, {}},
        {"stored on, --no-check-packages", 1, {"--no-check-packages"}},
        {"the last of both", std::nullopt, {"--check-packages", "--no-check-packages"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        SampleGame game(temp.path());
        MakeOneOfEachCase(game);
        store_.Write(StoredValues(true, "c:\\UnrealTournament", ""));
        if (c.stored) store_.Seed(DwordValue("CheckPackages", *c.stored));
        std::vector<std::string> arguments = c.options;
        arguments.push_back(game.FolderText());

        const ProcessResult run = Sweep(arguments);

        EXPECT_EQ(run.out, unchecked_log);
        EXPECT_EQ(run.err, "Warning: Done. Some Errors encountered. See Log for Errors\n");
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(game.ReadIndex(), kept_index);
        EXPECT_EQ(ReadFileBytes(game.At("Maps/DM-Cut.unr")), PackageBytes(kCut).substr(0, 40));
        EXPECT_TRUE(game.Holds(std::string("Cache/") + kDuplicate + ".uxx"));
    }
}

TEST_F(CheckPackagesTest, InstalledCopiesAndOtherVersionsAreNoErrors) {
    StoreAllValues();
    game_.WriteIndex(
        {std::string(kDuplicate) + "=DM-Deck.unr", std::string(kOtherVersion) + "=Botpack.u"});
    game_.AddCachedPackage(kDuplicate, PackageBytes(kDuplicate, "deck"));
    WriteFileBytes(game_.At("Maps/DM-Deck.unr"), PackageBytes(kDuplicate, "deck"));
    game_.AddCachedPackage(kOtherVersion, PackageBytes(kOtherVersion));
    WriteFileBytes(game_.At("System/Botpack.u"), PackageBytes(kInstalledVersion));

    ProcessResult run = Sweep({"--check-packages", game_.FolderText()});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "Information: Completed successfully\n");
    EXPECT_EQ(game_.ReadIndex(), IndexBytes({std::string(kOtherVersion) + "=Botpack.u"}));

    // The next run finds the other version again, and is still no error.
    run = Sweep({"--check-packages", game_.FolderText()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, Framed("System: Botpack.u - kept (another version installed)\n"));
}

// Only the selected kinds are looked at, and listed names not at all.
TEST_F(CheckPackagesTest, KindsNotSelectedAndListedNamesStayUnread) {
    StoreAllValues("DM-Cut.unr");
    game_.WriteIndex({std::string(kCut) + "=DM-Cut.unr", std::string(kOtherTag) + "=Sky.utx",
                      std::string(kSound) + "=DM-New.unr"});
    game_.AddCachedPackage(kCut, "not a package");
    game_.AddCachedPackage(kOtherTag, "not a package");
    game_.AddCachedPackage(kSound, PackageBytes(kSound));

    const ProcessResult run = Sweep({"--check-packages", "--only", "maps", game_.FolderText()});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, Framed("Map: DM-New.unr - copied\n"));
}

TEST_F(CheckPackagesTest, TheSwitchIsSavedWithTheSettingsAndLoadedByTheNextRun) {
    StoreAllValues();
    game_.WriteIndex({});
    ProcessResult run = Sweep({"--check-packages", game_.FolderText()});
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(store_.Read("CheckPackages"), std::nullopt) << "no save step opened the key";

    run = Sweep({"--check-packages", "--save", game_.FolderText()});
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(store_.Read("CheckPackages"), DwordValue("CheckPackages", 1));
#ifndef _WIN32
    EXPECT_THAT(ReadFileBytes(store_.StoreFile()), HasSubstr("\n\"CheckPackages\"=dword:00000001"));
#endif

    // Loaded on: a damaged package stays.
    game_.WriteIndex({std::string(kCut) + "=DM-Cut.unr"});
    game_.AddCachedPackage(kCut, "not a package");
    run = Sweep({game_.FolderText()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.out, HasSubstr("\nMap: DM-Cut.unr - error (damaged package)\n"));

    // A change of the list opens the key: the switch is written with it.
    run = Sweep({"--no-check-packages", "--except", "Other.u", game_.FolderText()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(store_.Read("CheckPackages"), DwordValue("CheckPackages", 0));
    EXPECT_THAT(store_.Read(), Contains(StringValue("ExceptionsStr", "Other.u")));
}

}  // namespace
}  // namespace stowfold::testing
