// Runs with the package check on: what each header leads to, what the run
// reads to learn it, and that no failing read or delete loses a package.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/run_sweep.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "tests/core/recorded_run.h"
#include "tests/core/sweep_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/journal_folder.h"
#include "tests/support/package_bytes.h"

namespace stowfold::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* kKey = "8B4CF5D111D3A2E65000A28C1B6D1A04";
constexpr const char* kOtherKey = "0102030405060708090A0B0C0D0E0F10";

class SweepCheckTest : public SweepTest {
  protected:
    SweepCheckTest() {
        check_ = PackageCheck::kOn;
        game_.MakeFolders();
    }
};

TEST_F(SweepCheckTest, WhatIsNoPackageOrNotItsKeysStaysCached) {
    const std::string sound = PackageBytes(kKey, "body");
    const std::string old_form = OldFormPackageBytes(kKey, "body");
    std::string other_tag = sound;
    other_tag[0] = '\xC2';
    std::string table_past_end = old_form;
    table_past_end.pop_back();
    std::string no_guids = old_form;
    no_guids[36] = '\0';
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"the tag alone", sound.substr(0, 4)},
        {"cut before the GUID", sound.substr(0, 36)},
        {"cut inside the GUID", sound.substr(0, 51)},
        {"another tag", other_tag},
        {"a text file", "[Setup]\r\nGroup=UnrealTournament\r\n"},
        {"before version 68, its GUID table past the end", table_past_end},
        {"before version 68, a GUID table of no entries", no_guids},
        {"another package's GUID", PackageBytes(kOtherKey, "body")},
        {"before version 68, another package's GUID", OldFormPackageBytes(kOtherKey)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        log_.clear();
        game_.WriteIndex({std::string(kKey) + "=DM-Cut.unr"});
        game_.AddCachedPackage(kKey, bytes);

        Sweep();

        EXPECT_EQ(ProcessingLines(), Lines{"Map: DM-Cut.unr - error (damaged package)"});
        EXPECT_EQ(ReadFileBytes(game_.At(std::string("Cache/") + kKey + ".uxx")), bytes);
        EXPECT_FALSE(game_.Holds("Maps/DM-Cut.unr"));
        EXPECT_EQ(game_.ReadIndex(), IndexBytes({std::string(kKey) + "=DM-Cut.unr"}));
        EXPECT_EQ(boxes_.back().first, MessageKind::kWarning);
    }
}

// The cost of the check: one header read for each package due to move, a
// second read only for the GUID entry of an old form, and reads of whole
// files only for a conflict of the same GUID. With the check off, no
// package is opened at all.
TEST_F(SweepCheckTest, ReadsOneHeaderPerPackageDueToMove) {
    const std::vector<std::string> keys = {
        "8B4CF5D111D3A2E65000A28C1B6D1A01", "8B4CF5D111D3A2E65000A28C1B6D1A02",
        "8B4CF5D111D3A2E65000A28C1B6D1A03", "8B4CF5D111D3A2E65000A28C1B6D1A05",
        "8B4CF5D111D3A2E65000A28C1B6D1A06", "8B4CF5D111D3A2E65000A28C1B6D1A07"};
    game_.WriteIndex({keys[0] + "=DM-A.unr", keys[1] + "=Old.utx", keys[2] + "=Listed.u",
                      keys[3] + "=Song.umx", keys[4] + "=Other.uax", keys[5] + "=Twice.unr",
                      "K7=twice.UNR", "K8=Gone.unr", "K9=Un/safe.unr", "K10=Readme.txt"});
    game_.AddCachedPackage(keys[0], PackageBytes(keys[0]));
    game_.AddCachedPackage(keys[1], OldFormPackageBytes(keys[1]));
    game_.AddCachedPackage(keys[2], PackageBytes(keys[2]));
    game_.AddCachedPackage(keys[3], PackageBytes(keys[3], "the same"));
    WriteFileBytes(game_.At("Music/Song.umx"), PackageBytes(keys[3], "the same"));
    game_.AddCachedPackage(keys[4], PackageBytes(keys[4]));
    WriteFileBytes(game_.At("Sounds/Other.uax"), PackageBytes(kOtherKey));
    game_.AddCachedPackage(keys[5], PackageBytes(keys[5]));
    game_.AddCachedPackage("K7", PackageBytes(keys[5]));
    game_.AddCachedPackage("K9", "unsafe");
    game_.AddCachedPackage("K10", "readme");
    exceptions_.Insert("Listed.u");

    for (const PackageCheck check : {PackageCheck::kOff, PackageCheck::kOn}) {
        SCOPED_TRACE(check == PackageCheck::kOn ? "on" : "off");
        check_ = check;
        log_.clear();
        FaultyFileSystem recorder(*file_system_);
        const std::string before = game_.ReadIndex();
        Sweep(recorder);
        game_.WriteIndexBytes(before);

        const auto count = [&](FileOperation operation) {
            return std::count(recorder.operations().begin(), recorder.operations().end(),
                              operation);
        };
        if (check == PackageCheck::kOff) {
            EXPECT_EQ(count(FileOperation::kOpenRandomAccess), 0);
            // The moved packages go back for the run with the check on.
            std::filesystem::rename(game_.At("Maps/DM-A.unr"),
                                    game_.At("Cache/" + keys[0] + ".uxx"));
            std::filesystem::rename(game_.At("Textures/Old.utx"),
                                    game_.At("Cache/" + keys[1] + ".uxx"));
            continue;
        }
        EXPECT_EQ(ProcessingLines(), (Lines{"Map: DM-A.unr - copied", "Textures: Old.utx - copied",
                                            "Music: Song.umx - already installed",
                                            "Sounds: Other.uax - kept (another version installed)",
                                            "Map: Un/safe.unr - error (file exists)"}));
        // DM-A, Old, Song and Other, then the installed Song and Other, and
        // both copies of Song for the comparison.
        EXPECT_EQ(count(FileOperation::kOpenRandomAccess), 4 + 2 + 2);
        // One read of each header, the old form's GUID entry, and for
        // Song's comparison one chunk of each copy and a read past its end.
        EXPECT_EQ(count(FileOperation::kReadAt), 6 + 1 + 2 * 2);
    }
}

// A run that writes its journal works out its moves first; the headers that
// plan read serve the moves, so each is still read once.
TEST_F(SweepCheckTest, AJournalledRunReadsEachHeaderOnce) {
    ScopedJournalFolder journal_folder;
    const std::unique_ptr<JournalStore> journals = MakeHostJournalStore();
    const std::vector<std::string> keys = {"8B4CF5D111D3A2E65000A28C1B6D1A01",
                                           "8B4CF5D111D3A2E65000A28C1B6D1A02", kOtherKey};
    game_.WriteIndex({keys[0] + "=DM-A.unr", keys[1] + "=Old.utx", keys[2] + "=Cut.u"});
    game_.AddCachedPackage(keys[0], PackageBytes(keys[0]));
    game_.AddCachedPackage(keys[1], OldFormPackageBytes(keys[1]));
    game_.AddCachedPackage(keys[2], PackageBytes(keys[2]).substr(0, 50));
    FaultyFileSystem recorder(*file_system_);

    RecordedRun run;
    run.Record([&](const SweepOperations& operations) {
        RunSweep(recorder, *locale_, game_.FolderText(), kAllSelected, PackageCheck::kOn,
                 exceptions_, shared_, operations, journals.get());
    });

    EXPECT_EQ(run.log.at(2), "Map: DM-A.unr - copied");
    EXPECT_EQ(run.log.at(3), "Textures: Old.utx - copied");
    EXPECT_EQ(run.log.at(4), "System: Cut.u - error (damaged package)");
    const auto count = [&](FileOperation operation) {
        return std::count(recorder.operations().begin(), recorder.operations().end(), operation);
    };
    EXPECT_EQ(count(FileOperation::kOpenRandomAccess), 3);
    EXPECT_EQ(count(FileOperation::kReadAt), 3 + 1);
    EXPECT_EQ(NamesIn(journal_folder.journals()).size(), 1u);
}

// A failing open, read or close of a package, a refused move or delete: the
// run goes on, logs an error for that package, and loses nothing.
TEST_F(SweepCheckTest, EveryFailingReadMoveOrDeleteLosesNothing) {
    const std::string duplicate = "8B4CF5D111D3A2E65000A28C1B6D1A05";
    const std::string other = "8B4CF5D111D3A2E65000A28C1B6D1A06";
    const std::string same_guid = "8B4CF5D111D3A2E65000A28C1B6D1A07";
    const std::map<std::string, std::string> cached = {
        {kKey, OldFormPackageBytes(kKey, "new")},
        {duplicate, PackageBytes(duplicate, std::string(100'000, 'd'))},
        {other, PackageBytes(other, "other")},
        {same_guid, PackageBytes(same_guid, "cached")},
    };
    const std::map<std::string, std::string> installed = {
        {"Maps/DM-Deck.unr", cached.at(duplicate)},
        {"System/Botpack.u", PackageBytes(kOtherKey)},
        {"Sounds/Wind.uax", PackageBytes(same_guid, "edited")},
    };
    const Lines index = {std::string(kKey) + "=DM-New.unr", duplicate + "=DM-Deck.unr",
                         other + "=Botpack.u", same_guid + "=Wind.uax"};
    const auto make_game = [&](GameScene& scene) {
        scene.game_.MakeFolders();
        scene.game_.WriteIndex(index);
        for (const auto& [key, bytes] : cached) scene.game_.AddCachedPackage(key, bytes);
        for (const auto& [file, bytes] : installed) WriteFileBytes(scene.game_.At(file), bytes);
        scene.check_ = PackageCheck::kOn;
    };
    std::vector<FileOperation> operations;
    Lines clean_lines;
    {
        GameScene scene;
        make_game(scene);
        FaultyFileSystem recorder(*scene.file_system_);
        scene.Sweep(recorder);
        operations = recorder.operations();
        clean_lines = scene.ProcessingLines();
    }
    const FileOperation package_operations[] = {
        FileOperation::kOpenRandomAccess, FileOperation::kReadAt, FileOperation::kCloseRandomAccess,
        FileOperation::kMove, FileOperation::kRemove};
    int faults = 0;
    for (std::size_t n = 1; n <= operations.size(); ++n) {
        if (std::find(std::begin(package_operations), std::end(package_operations),
                      operations[n - 1]) == std::end(package_operations)) {
            continue;
        }
        const std::string context =
            "operation " + std::to_string(n) + " " + NameOf(operations[n - 1]);
        GameScene scene;
        make_game(scene);
        FaultyFileSystem faulty(*scene.file_system_);
        faulty.FailAt(n);
        ASSERT_NO_THROW(scene.Sweep(faulty)) << context;
        ++faults;

        const Lines lines = scene.ProcessingLines();
        ASSERT_EQ(lines.size(), index.size()) << context;
        const std::string index_after = scene.game_.ReadIndex();
        for (std::size_t i = 0; i < index.size(); ++i) {
            const std::string key = index[i].substr(0, 32);
            const std::string name = index[i].substr(33);
            const bool still_cached = scene.game_.Holds("Cache/" + key + ".uxx");
            const bool listed = index_after.find(index[i] + "\r\n") != std::string::npos;
            EXPECT_EQ(listed, still_cached) << context << ": " << name;
            // A fault may turn a fate into an error, never into another
            // harmless one.
            EXPECT_TRUE(lines[i] == clean_lines[i] ||
                        lines[i].ends_with(" - error (file exists)") ||
                        lines[i].ends_with(" - error (damaged package)"))
                << context << ": " << lines[i];
            if (!still_cached) {
                // Moved, or deleted beside an installed copy of its bytes.
                const bool copied = lines[i].ends_with(" - copied");
                EXPECT_TRUE(copied || lines[i].ends_with(" - already installed"))
                    << context << ": " << lines[i];
                if (copied) {
                    EXPECT_EQ(ReadFileBytes(scene.game_.At("Maps/DM-New.unr")), cached.at(key))
                        << context;
                }
            } else {
                EXPECT_FALSE(lines[i].ends_with(" - copied") ||
                             lines[i].ends_with(" - already installed"))
                    << context << ": " << lines[i];
                EXPECT_EQ(ReadFileBytes(scene.game_.At("Cache/" + key + ".uxx")), cached.at(key))
                    << context;
            }
        }
        for (const auto& [file, bytes] : installed) {
            EXPECT_EQ(ReadFileBytes(scene.game_.At(file)), bytes) << context << ": " << file;
        }
        ASSERT_EQ(scene.boxes_.size(), 1u) << context;
    }
    EXPECT_GT(faults, 10);
}

#ifndef _WIN32
// A pipe under a key is no package, and opening it must not wait for a
// writer that never comes.
TEST_F(SweepCheckTest, APipeInTheCacheIsNoPackage) {
    game_.WriteIndex({std::string(kKey) + "=DM-Pipe.unr"});
    const std::string pipe = game_.At(std::string("Cache/") + kKey + ".uxx").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);

    Sweep();

    EXPECT_EQ(ProcessingLines(), Lines{"Map: DM-Pipe.unr - error (damaged package)"});
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// An installed name that leads to the cached file itself is no second copy:
// deleting the cached name would lose a package that a symbolic link
// points at, so neither link is taken for a duplicate.
TEST_F(SweepCheckTest, AnInstalledLinkToTheCachedFileIsNoDuplicate) {
    const std::string cached = std::string("Cache/") + kKey + ".uxx";
    game_.AddCachedPackage(kKey, PackageBytes(kKey));
    std::filesystem::create_symlink(game_.At(cached), game_.At("Maps/DM-Link.unr"));
    std::filesystem::create_hard_link(game_.At(cached), game_.At("Maps/DM-Hard.unr"));
    game_.WriteIndex({std::string(kKey) + "=DM-Link.unr", std::string(kKey) + "=DM-Hard.unr"});

    Sweep();

    EXPECT_EQ(ProcessingLines(), (Lines{"Map: DM-Link.unr - error (file exists)",
                                        "Map: DM-Hard.unr - error (file exists)"}));
    EXPECT_EQ(ReadFileBytes(game_.At("Maps/DM-Link.unr")), PackageBytes(kKey));
    EXPECT_EQ(ReadFileBytes(game_.At(cached)), PackageBytes(kKey));
}
#endif

}  // namespace
}  // namespace stowfold::testing
