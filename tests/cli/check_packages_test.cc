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
#include "tests/support/package_cases.h"
#include "tests/support/tree_snapshot.h"

namespace stowfold::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

using CheckPackagesTest = CliTest;

// Each line in `processing` has to end with its own newline, or "Done" would run on from the last
// of them. An empty string gives the bare frame, and the frame ends in a line that holds one
// space.
std::string Framed(const std::string& processing) {
    return "------------------\nProcessing files.....\n" + processing +
           "Done\n------------------\n \n";
}

TEST_F(CheckPackagesTest, EachCaseHasItsFate) {
    StoreAllValues();
    MakeOneOfEachCase(game_);

    const ProcessResult run = Sweep({"--check-packages", game_.FolderText()});

    // The log is compared whole, so the order of the ten lines counts as much as their wording.
    // Three names are already taken, and each ends differently: DM-Deck has the same package
    // installed, Botpack.u a package built from another key, and Wind.uax one with the same key
    // but other content. Only the last of these three is an error.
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
    // The four error lines bring the status to 1. "already installed" and "kept" do not, as
    // InstalledCopiesAndOtherVersionsAreNoErrors shows.
    EXPECT_EQ(run.exit_status, 1);
    // Ten packages went in. The four copied ones and the duplicate DM-Deck lose their entries,
    // which leaves these five: three damaged, one other version and one conflict.
    EXPECT_EQ(game_.ReadIndex(), IndexBytes({
                                     std::string(kCutKey) + "=DM-Cut.unr",
                                     std::string(kOtherTagKey) + "=Sky.utx",
                                     std::string(kNotItsKey) + "=Song.umx",
                                     std::string(kOtherVersionKey) + "=Botpack.u",
                                     std::string(kSameGuidOtherBytesKey) + "=Wind.uax",
                                 }));
    // The damaged and the other versions stay cached, the duplicate is gone.
    for (const char* key :
         {kCutKey, kOtherTagKey, kNotItsKey, kOtherVersionKey, kSameGuidOtherBytesKey}) {
        EXPECT_TRUE(game_.Holds(std::string("Cache/") + key + ".uxx")) << key;
    }
    EXPECT_FALSE(game_.Holds(std::string("Cache/") + kDuplicateKey + ".uxx"));
    // The index spells this name DM-Deck.unr and the file is looked up as dm-deck.unr, so the
    // sweep has to match names without regard to case to report it as installed.
    EXPECT_EQ(ReadFileBytes(game_.At("Maps/dm-deck.unr")), PackageBytes(kDuplicateKey, "deck"));
    EXPECT_EQ(ReadFileBytes(game_.At("System/Botpack.u")),
              PackageBytes(kInstalledVersionKey, "botpack 1"));
    // An equal key is not enough to count as installed. The file in Sounds carries the key of the
    // cached one but the content "edited", so the sweep must neither overwrite it nor drop the
    // cached copy.
    EXPECT_EQ(ReadFileBytes(game_.At("Sounds/Wind.uax")),
              PackageBytes(kSameGuidOtherBytesKey, "edited"));
    EXPECT_EQ(ReadFileBytes(game_.At("Maps/DM-New.unr")), PackageBytes(kNewMapKey, "new map"));
    EXPECT_EQ(ReadFileBytes(game_.At("Maps/DM-Old.unr")),
              OldFormPackageBytes(kOldFormKey, "old map"));
    EXPECT_TRUE(game_.Holds("Textures/Rock.utx"));
    EXPECT_TRUE(game_.Holds("Maps/DM-Own.unr"));
    // A damaged package must not reach its kind folder, not even in part.
    EXPECT_FALSE(game_.Holds("Maps/DM-Cut.unr"));
    EXPECT_FALSE(game_.Holds("Textures/Sky.utx"));
    EXPECT_FALSE(game_.Holds("Music/Song.umx"));
}

// The dry run foresees each fate; the run's journal lists the deleted copies,
// and its undo brings them back as copies of the installed files, leaving
// the tree as it was byte for byte.
TEST_F(CheckPackagesTest, DryRunAndUndoKnowEachFate) {
    StoreAllValues();
    MakeOneOfEachCase(game_);
    const TreeSnapshot before = SnapshotOf(game_.folder());

    // The dry run has to come first: the real run empties part of the cache, and a preview after
    // it would have less to report.
    const ProcessResult dry = Sweep({"--dry-run", "--check-packages", game_.FolderText()});
    EXPECT_EQ(SnapshotOf(game_.folder()), before);
    const ProcessResult run = Sweep({"--check-packages", game_.FolderText()});
    EXPECT_EQ(dry.out, run.out);
    // Apart from its own first line, the dry run writes the same to standard error as the run,
    // including the warning about errors.
    EXPECT_EQ(dry.err, "Dry run: nothing was changed.\n" + run.err);
    EXPECT_EQ(dry.exit_status, run.exit_status);
    EXPECT_THAT(run.out, HasSubstr("\nMap: DM-Deck.unr - already installed\n"));

    const std::vector<std::string> journals = NamesIn(store_.journals());
    // One journal after two sweeps means that the dry run wrote none. The check is an ASSERT
    // because the next line reads journals[0].
    ASSERT_EQ(journals.size(), 1u);
    const std::string journal = ReadFileBytes(store_.journals() / journals[0]);
    // The journal names the file with the host's separator, escaped.
#ifdef _WIN32
    const std::string separator = "\\\\";
#else
    const std::string separator = "/";
#endif
    // The line holds the installed file's path, its size in bytes and the key, and ends with the
    // index line of the deleted copy. Undo can rebuild the cached file from the installed one, so
    // the journal needs no package content.
    EXPECT_THAT(journal, HasSubstr("\ndelete maps" + separator + "DM-Deck.unr " +
                                   std::to_string(PackageBytes(kDuplicateKey, "deck").size()) +
                                   " " + kDuplicateKey + " " + kDuplicateKey + "=DM-Deck.unr\n"));

    const ProcessResult undo = Sweep({"--undo", game_.FolderText()});
    EXPECT_EQ(undo.exit_status, 0);
    // Five packages come back: the four that were moved and DM-Deck, whose cached copy was
    // deleted. The five that stayed in the cache have no line, since the run did nothing to them.
    EXPECT_EQ(undo.out,
              "------------------\n"
              "Map: DM-New.unr - restored\n"
              "Map: DM-Deck.unr - restored\n"
              "Map: DM-Old.unr - restored\n"
              "Textures: Rock.utx - restored\n"
              "Map: DM-Own.unr - restored\n"
              "------------------\n \n");
    EXPECT_EQ(SnapshotOf(game_.folder()), before);
}

// Off, the run knows names alone: every conflict is an error and every
// file is moved, whatever it holds.
TEST_F(CheckPackagesTest, WithTheCheckOffTheRunGoesByNamesAlone) {
    // One log serves all the cases below, because each of them must end with the check off. Seven
    // packages move, the three damaged ones among them, and the three taken names are errors of
    // the same kind.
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
    const std::string kept_index = IndexBytes({std::string(kDuplicateKey) + "=DM-Deck.unr",
                                               std::string(kOtherVersionKey) + "=Botpack.u",
                                               std::string(kSameGuidOtherBytesKey) + "=Wind.uax"});
    struct Case {
        const char* what;
        // Empty means that no value is written, which is a different start from a stored 0: the
        // first has to fall back on the default, the second is read.
        std::optional<std::uint32_t> stored;  // CheckPackages, when stored
        std::vector<std::string> options;
    };
    // Each way to have the check off gets a row. The third shows that an option beats the stored
    // value, the fourth that the later of two opposite options wins.
    const Case cases[] = {
        {"nothing stored, no option", std::nullopt, {}},
        {"stored off", 0, {}},
        {"stored on, --no-check-packages", 1, {"--no-check-packages"}},
        {"the last of both", std::nullopt, {"--check-packages", "--no-check-packages"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A sweep moves files, so each case needs an untouched game and leaves the fixture's game_
        // alone. The store is the fixture's own and is shared by the cases, so its values are set
        // anew each time.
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
        // The cut map is moved as it is: the installed file holds just the first 40 bytes of the
        // full package.
        EXPECT_EQ(ReadFileBytes(game.At("Maps/DM-Cut.unr")), PackageBytes(kCutKey).substr(0, 40));
        // With the check off, nothing tells that the installed DM-Deck is the same package, so its
        // cached copy must not be deleted.
        EXPECT_TRUE(game.Holds(std::string("Cache/") + kDuplicateKey + ".uxx"));
    }
}

TEST_F(CheckPackagesTest, InstalledCopiesAndOtherVersionsAreNoErrors) {
    StoreAllValues();
    // Only the two harmless conflicts are set up here, so an exit status of 1 could come from
    // nothing but one of them.
    game_.WriteIndex({std::string(kDuplicateKey) + "=DM-Deck.unr",
                      std::string(kOtherVersionKey) + "=Botpack.u"});
    game_.AddCachedPackage(kDuplicateKey, PackageBytes(kDuplicateKey, "deck"));
    WriteFileBytes(game_.At("Maps/DM-Deck.unr"), PackageBytes(kDuplicateKey, "deck"));
    game_.AddCachedPackage(kOtherVersionKey, PackageBytes(kOtherVersionKey));
    WriteFileBytes(game_.At("System/Botpack.u"), PackageBytes(kInstalledVersionKey));

    ProcessResult run = Sweep({"--check-packages", game_.FolderText()});

    // Status 0 does not mean an empty cache: Botpack.u keeps its place in the index, while the
    // entry of DM-Deck is dropped with its copy.
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "Information: Completed successfully\n");
    EXPECT_EQ(game_.ReadIndex(), IndexBytes({std::string(kOtherVersionKey) + "=Botpack.u"}));

    // The next run finds the other version again, and is still no error.
    run = Sweep({"--check-packages", game_.FolderText()});
    EXPECT_EQ(run.exit_status, 0);
    // DM-Deck has no line any more, since the first run removed its entry.
    EXPECT_EQ(run.out, Framed("System: Botpack.u - kept (another version installed)\n"));
}

// Only the selected kinds are looked at, and listed names not at all.
TEST_F(CheckPackagesTest, KindsNotSelectedAndListedNamesStayUnread) {
    StoreAllValues("DM-Cut.unr");
    game_.WriteIndex({std::string(kCutKey) + "=DM-Cut.unr", std::string(kOtherTagKey) + "=Sky.utx",
                      std::string(kNewMapKey) + "=DM-New.unr"});
    // These bytes would be reported as a damaged package if they were checked. DM-Cut.unr is on
    // the exception list and Sky.utx is no map, so status 0 and a log with one line show that
    // neither was judged.
    game_.AddCachedPackage(kCutKey, "not a package");
    game_.AddCachedPackage(kOtherTagKey, "not a package");
    game_.AddCachedPackage(kNewMapKey, PackageBytes(kNewMapKey));

    const ProcessResult run = Sweep({"--check-packages", "--only", "maps", game_.FolderText()});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, Framed("Map: DM-New.unr - copied\n"));
}

TEST_F(CheckPackagesTest, TheSwitchIsSavedWithTheSettingsAndLoadedByTheNextRun) {
    StoreAllValues();
    game_.WriteIndex({});
    ProcessResult run = Sweep({"--check-packages", game_.FolderText()});
    ASSERT_EQ(run.exit_status, 0);
    // The option alone rules its own run and leaves the stored settings as they were.
    EXPECT_EQ(store_.Read("CheckPackages"), std::nullopt) << "no save step opened the key";

    run = Sweep({"--check-packages", "--save", game_.FolderText()});
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(store_.Read("CheckPackages"), DwordValue("CheckPackages", 1));
#ifndef _WIN32
    // The store is a text file on this side only, so the written form is checked here: a dword has
    // eight hexadecimal digits.
    EXPECT_THAT(ReadFileBytes(store_.StoreFile()), HasSubstr("\n\"CheckPackages\"=dword:00000001"));
#endif

    // Loaded on: a damaged package stays.
    game_.WriteIndex({std::string(kCutKey) + "=DM-Cut.unr"});
    game_.AddCachedPackage(kCutKey, "not a package");
    // No option is given, so the refusal can come only from the 1 stored by the run with --save.
    run = Sweep({game_.FolderText()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.out, HasSubstr("\nMap: DM-Cut.unr - error (damaged package)\n"));

    // A change of the list opens the key: the switch is written with it.
    run = Sweep({"--no-check-packages", "--except", "Other.u", game_.FolderText()});
    EXPECT_EQ(run.exit_status, 0);
    // The 0 is stored although --save was not given, because --except writes the settings.
    EXPECT_EQ(store_.Read("CheckPackages"), DwordValue("CheckPackages", 0));
    EXPECT_THAT(store_.Read(), Contains(StringValue("ExceptionsStr", "Other.u")));
}

}  // namespace
}  // namespace stowfold::testing
