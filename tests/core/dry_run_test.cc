/*
 * Rehearses sweeps of a game folder and checks that the rehearsal foretells what the real sweep
 * logs, shows and fails with, while the disk stays as it was. The comparing tests set up a folder,
 * take a snapshot, record the dry run, compare the snapshot and then record the real run on the
 * same folder. That order matters, because the real run moves packages and rewrites the index. The
 * two records must be equal but for the save count, which stays 0 in a dry run. Other tests drive
 * the in-memory view directly, deny write permission, or slip a meddling file system under the
 * real run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cache_index.h"
#include "core/dry_run.h"
#include "core/dry_run_file_system.h"
#include "core/journal_format.h"
#include "core/run_sweep.h"
#include "platform/file_system_wrapper.h"
#include "platform/platform.h"
#include "tests/core/generated_game.h"
#include "tests/core/recorded_run.h"
#include "tests/core/sweep_fixture.h"
#include "tests/support/journal_folder.h"
#include "tests/support/package_bytes.h"
#include "tests/support/package_cases.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_snapshot.h"

namespace stowfold::testing {
namespace {

// Feeds the same folder, selection, check and exceptions to either DryRunSweep or RunSweep, so
// that two records can differ only through the function called. The protected fields are read at
// the moment of the call, so a test sets check_ before the first run.
class DryRunTest : public SweepTest {
  protected:
    // Record hands the lambda the operations to pass on, and gathers what the sweep does with them
    // into the log, boxes, error and save count that tests compare. Unlike RealRun, this passes
    // neither shared_ nor the journal store.
    RecordedRun DryRun(const KindSelection& selections = kAllSelected) {
        RecordedRun run;
        return run.Record([&](const SweepOperations& operations) {
            DryRunSweep(*file_system_, *locale_, game_.FolderText(), selections, check_,
                        exceptions_, operations);
        });
    }
    RecordedRun RealRun(const KindSelection& selections = kAllSelected) {
        RecordedRun run;
        return run.Record([&](const SweepOperations& operations) {
            RunSweep(*file_system_, *locale_, game_.FolderText(), selections, check_, exceptions_,
                     shared_, operations, journals_.get());
        });
    }

    // Declared before the store, so it is built first and destroyed last: the store's journals
    // land in this folder and not in that of the user running the tests.
    ScopedJournalFolder journal_folder_;
    std::unique_ptr<JournalStore> journals_ = MakeHostJournalStore();
};

// A package named on two lines is moved by the first and missing for the
// second; a destination taken in another case fails the move.
TEST_F(DryRunTest, LaterLinesSeeTheMovesOfEarlierOnes) {
    game_.MakeFolders();
    // "k1" is K1 in another case, so the first two lines ask for the same cached package. The
    // first moves it; the second finds nothing, leaves no log line and loses its place in the
    // index.
    game_.WriteIndex({"K1=DM-Deck.unr", "k1=Sky.utx", "K3=CTF-Face.unr", "K4=Song.umx"});
    for (const char* key : {"K1", "K3", "K4"}) game_.AddCachedPackage(key);
    // Differs from CTF-Face.unr in case alone, so the move of K3 must fail even on a host whose
    // file names are case-sensitive.
    WriteFileBytes(game_.At("Maps/ctf-face.UNR"), "installed");
    const TreeSnapshot before = SnapshotOf(game_.folder());

    const RecordedRun dry = DryRun();

    EXPECT_EQ(SnapshotOf(game_.folder()), before) << "the dry run changed the game folder";
    EXPECT_EQ(dry.log, (std::vector<std::string>{
                           "------------------", "Processing files.....",
                           "Map: DM-Deck.unr - copied", "Map: CTF-Face.unr - error (file exists)",
                           "Music: Song.umx - copied", "Done", "------------------", " "}));
    EXPECT_EQ(dry.saves, 0);
    // The save count is the one field in which the runs may differ, so the expected record is the
    // dry one with that field changed.
    RecordedRun expected = dry;
    expected.saves = 1;
    EXPECT_EQ(RealRun(), expected);
    // K1 and K4 were moved and k1 had no package left, so only the line whose move failed remains.
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\nK3=CTF-Face.unr\r\n");
}

// With the check on, the dry run reads the packages as the run does and
// foresees each fate, the deletion of a cached copy too.
TEST_F(DryRunTest, ForeseesEachFateOfThePackageCheck) {
    game_.MakeFolders();
    MakeOneOfEachCase(game_);
    // Set before both runs, since DryRun and RealRun each read it when called.
    check_ = PackageCheck::kOn;
    const TreeSnapshot before = SnapshotOf(game_.folder());

    const RecordedRun dry = DryRun();

    EXPECT_EQ(SnapshotOf(game_.folder()), before) << "the dry run changed the game folder";
    // Ten packages, four of them copied: DM-New, DM-Old, Rock and DM-Own. The other six show each
    // reason for not moving: damage, the same package installed already, another version
    // installed, and a taken file name.
    EXPECT_EQ(dry.log, (std::vector<std::string>{
                           "------------------",
                           "Processing files.....",
                           "Map: DM-New.unr - copied",
                           "Map: DM-Cut.unr - error (damaged package)",
                           "Textures: Sky.utx - error (damaged package)",
                           "Music: Song.umx - error (damaged package)",
                           "Map: DM-Deck.unr - already installed",
                           "System: Botpack.u - kept (another version installed)",
                           "Sounds: Wind.uax - error (file exists)",
                           "Map: DM-Old.unr - copied",
                           "Textures: Rock.utx - copied",
                           "Map: DM-Own.unr - copied",
                           "Done",
                           "------------------",
                           " ",
                       }));
    RecordedRun expected = dry;
    expected.saves = 1;
    EXPECT_EQ(RealRun(), expected);
}

// The view itself: a name that an earlier move took is taken, the file it
// came from is gone, and the disk is never asked to change.
TEST_F(DryRunTest, TheViewKeepsItsMovesInMemory) {
    game_.MakeFolders();
    game_.AddCachedPackage("K1");
    game_.AddCachedPackage("K2");
    const TreeSnapshot before = SnapshotOf(game_.folder());
    DryRunFileSystem view(*file_system_, *locale_);
    // The run form ends with its separator, so the folder name is appended directly.
    const std::string cache = game_.RunForm() + "Cache" + file_system_->Separator();
    const std::string maps = game_.RunForm() + "Maps" + file_system_->Separator();

    EXPECT_TRUE(view.MoveWithoutReplacing(cache + "K1.uxx", maps + "DM-Deck.unr"));
    // The disk holds no such file at this point. The name is taken only by the move on the line
    // before, which the view remembers and compares without regard to case.
    EXPECT_FALSE(view.MoveWithoutReplacing(cache + "K2.uxx", maps + "dm-DECK.unr"));
    EXPECT_FALSE(view.FileExists(cache + "k1.UXX"));
    EXPECT_TRUE(view.FileExists(maps + "DM-DECK.UNR"));
    // The size follows the file to its new name: "package K1", 10 bytes, is still read from the
    // cached file on disk or remembered from it.
    EXPECT_EQ(view.FileSize(maps + "DM-Deck.unr"), std::string("package K1").size());
    // K1.uxx is still on disk, but for the view it left with the first move, so it cannot be moved
    // again.
    EXPECT_FALSE(view.MoveWithoutReplacing(cache + "K1.uxx", maps + "Other.unr"));
    // A destination folder that does not exist refuses the move. K2.uxx must stay in place after
    // the refusal, since the next step removes it and expects success.
    EXPECT_FALSE(view.MoveWithoutReplacing(
        cache + "K2.uxx", game_.RunForm() + "Nowhere" + file_system_->Separator() + "A.unr"));
    // A removal is kept in memory too: the view no longer finds the file, while the last snapshot
    // still has it.
    EXPECT_TRUE(view.Remove(cache + "K2.uxx"));
    EXPECT_FALSE(view.FileExists(cache + "K2.uxx"));
    EXPECT_EQ(SnapshotOf(game_.folder()), before);
}

// The refusals of the host that the view can see: a read-only index is not
// replaced, a read-only working file cannot be written.
TEST_F(DryRunTest, ForeseesTheRefusalsOfReadOnlyFiles) {
    game_.MakeFolders();
    game_.WriteIndex({"K1=DM-Deck.unr"});
    game_.AddCachedPackage("K1");
    std::filesystem::permissions(game_.At("Cache/cache.ini"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const RecordedRun refused_index = DryRun();
    // Searched for anywhere in the log, since only its presence matters here. The path is spelled
    // as the run builds it, from the run form and not from the path used to set the permission.
    EXPECT_NE(std::find(refused_index.log.begin(), refused_index.log.end(),
                        "Cache file not replaced.(" + game_.RunForm() + "Cache" +
                            file_system_->Separator() + "cache.ini)"),
              refused_index.log.end());
    // The last box turns into a warning; a run that ends without such a refusal closes with an
    // information box, as the test of vanished packages shows.
    EXPECT_EQ(refused_index.boxes.back().first, MessageKind::kWarning);

    // Makes the index writable again, so that the next refusal can come from the working file
    // alone. Leaving it read-only would mix the two causes.
    std::filesystem::permissions(game_.At("Cache/cache.ini"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    WriteFileBytes(game_.At("Cache/cache.new"), "");
    std::filesystem::permissions(game_.At("Cache/cache.new"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    // An unwritable working file ends the run with an error, where an index that cannot be
    // replaced only adds a log line and a warning.
    EXPECT_EQ(DryRun().error, "File access denied");
    EXPECT_TRUE(std::filesystem::exists(game_.At("Cache/K1.uxx")));
}

// Removes a move's source just before the move, as another program might
// between the run's plan and its moves.
class SourceTakenBeforeTheMove final : public FileSystemWrapper {
  public:
    using FileSystemWrapper::FileSystemWrapper;
    // Both steps use the base versions, so the file is really deleted and the move then fails for
    // want of a source. Everything else the sweep asks passes through untouched, which is why its
    // plan still counts on the package.
    bool MoveWithoutReplacing(const std::string& from, const std::string& to) override {
        FileSystemWrapper::Remove(from);
        return FileSystemWrapper::MoveWithoutReplacing(from, to);
    }
};

// A package gone between the plan and its move drops its line without a
// word, as if the run had found it gone; the others move as planned.
TEST_F(DryRunTest, APackageGoneSinceThePlanDropsItsLine) {
    for (const PackageCheck check : {PackageCheck::kOff, PackageCheck::kOn}) {
        SCOPED_TRACE(check == PackageCheck::kOn ? "check on" : "check off");
        // The folders, index and packages are set up anew in each round, since the first round
        // ends with an empty index and no cached packages.
        game_.MakeFolders();
        const std::string keys[] = {"B456BCFC34C2CB2C0000000000000001",
                                    "3ABF2A20650683E70000000000000002"};
        game_.WriteIndex({keys[0] + "=DM-Deck.unr", keys[1] + "=Sky.utx"});
        // The contents are made from the key, so that with the check on both packages pass it and
        // the run gets as far as the move.
        for (const std::string& key : keys) game_.AddCachedPackage(key, PackageBytes(key));
        check_ = check;
        SourceTakenBeforeTheMove racing(*file_system_);
        RecordedRun run;
        run.Record([&](const SweepOperations& operations) {
            RunSweep(racing, *locale_, game_.FolderText(), kAllSelected, check_, exceptions_,
                     shared_, operations, journals_.get());
        });
        // Neither package is mentioned, not even as an error, and the closing box stays an
        // information box.
        EXPECT_EQ(run.log, (std::vector<std::string>{"------------------",
                                                     "Processing files.....", "Done",
                                                     "------------------", " "}));
        EXPECT_EQ(run.boxes.back().first, MessageKind::kInformation);
        EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\n");
    }
}

// The property: on game folders of every sort, a dry run changes nothing,
// and its log, boxes and error are those of the real run that follows it;
// that run's journal lists exactly the moves it logged.
TEST(DryRunPropertyTest, LogsWhatTheRealRunThenLogs) {
    const std::unique_ptr<FileSystem> file_system = MakeHostFileSystem();
    const std::unique_ptr<Locale> locale = MakeHostLocale();
    ScopedJournalFolder journal_folder;
    const std::unique_ptr<JournalStore> journals = MakeHostJournalStore();
    int journals_written = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        // With false, one key may appear in several spellings, such as K1 and k1, which brings in
        // lines that compete for the same package.
        const GeneratedGame game = GenerateGame(seed, false);
        game.Write(dir.path());
        // The sweep drops the last six characters of this text to get the game folder, so "System"
        // must be there to be dropped.
        const std::string folder_text = dir.text() + "System";
        ExceptionList exceptions(*locale);
        for (const std::string& name : game.exceptions) exceptions.Insert(name);
        // Both runs use the same list object. A dry run that changed it would also change what the
        // real run is given, and the two logs could then agree for the wrong reason.
        const std::vector<std::string> listed = exceptions.names();
        const TreeSnapshot before = SnapshotOf(dir.path());

        RecordedRun dry;
        dry.Record([&](const SweepOperations& operations) {
            DryRunSweep(*file_system, *locale, folder_text, game.selection, PackageCheck::kOff,
                        exceptions, operations);
        });
        // Stops the test at once, as a comparison with the real run means nothing on a folder that
        // the dry run has altered.
        ASSERT_EQ(SnapshotOf(dir.path()), before) << "the dry run changed the game folder";
        ASSERT_EQ(exceptions.names(), listed) << "the dry run changed the exception list";
        ASSERT_EQ(dry.saves, 0);

        RecordedRun real;
        SweepShared shared;
        real.Record([&](const SweepOperations& operations) {
            RunSweep(*file_system, *locale, folder_text, game.selection, PackageCheck::kOff,
                     exceptions, shared, operations, journals.get());
        });
        ASSERT_EQ(dry.log, real.log);
        ASSERT_EQ(dry.boxes, real.boxes);
        ASSERT_EQ(dry.error, real.error);

        std::vector<std::string> copied;
        for (const std::string& line : real.log) {
            // Only lines with this ending stand for a move; errors and kept packages must not show
            // up in the journal.
            if (line.ends_with(" - copied")) copied.push_back(line);
        }
        // The journal's file name is made from the resolved folder, so the folders of different
        // seeds can share one journal folder.
        const std::optional<std::string> resolved = journals->ResolveFolder(dir.text());
        ASSERT_TRUE(resolved);
        const std::filesystem::path journal =
            journal_folder.journals() / JournalFileName(*resolved);
        // Holds in both directions: a run that moved nothing leaves no journal, and one that moved
        // something leaves one.
        ASSERT_EQ(std::filesystem::exists(journal), !copied.empty());
        if (copied.empty()) continue;
        ++journals_written;
        const JournalParse parsed = ParseJournal(ReadFileBytes(journal));
        ASSERT_TRUE(parsed.journal) << parsed.problem;
        std::vector<std::string> listed_moves;
        // Rebuilds the log line from the journal entry: the label "Map: " and the name in
        // "K1=DM-Deck.unr" give "Map: DM-Deck.unr - copied". The comparison covers order as well
        // as content.
        for (const JournalMove& move : parsed.journal->moves) {
            listed_moves.push_back(std::string(InfoOf(move.kind).log_label) +
                                   std::string(SplitIndexLine(move.line).name) + " - copied");
        }
        ASSERT_EQ(listed_moves, copied);
        // The journal must keep the index as it was before the run, byte for byte, so it is
        // compared with the first snapshot and not with the file now on disk.
        ASSERT_EQ(parsed.journal->old_index, before.at("Cache/cache.ini"));
    }
    // The generator must reach runs that move packages often enough to matter.
    EXPECT_GT(journals_written, 100) << "of 300 runs";
}

}  // namespace
}  // namespace stowfold::testing
