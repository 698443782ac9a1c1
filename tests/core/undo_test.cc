/*
 * Sweeps a game folder with a journal, undoes the sweep from that journal and checks what comes
 * back. Both steps go through a RecordedRun, which gathers log, boxes and saves, and both use the
 * same journal store, so an undo has something to do only after a journalled run on the same
 * folder. Between the two, tests may change a package, the index or the journal itself, as the
 * game, the player or a killed run would have left them. Snapshots of the whole tree, mapping each
 * path to its bytes, then show that nothing else was touched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/journal_format.h"
#include "core/run_sweep.h"
#include "core/run_undo.h"
#include "platform/platform.h"
#include "tests/core/generated_game.h"
#include "tests/core/recorded_run.h"
#include "tests/core/sweep_fixture.h"
#include "tests/support/journal_folder.h"
#include "tests/support/package_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_snapshot.h"

namespace stowfold::testing {
namespace {

// Adds a journal store to the sweep fixture. The game folder, the exception list and the shared
// state come from the base and last for the whole test, so a test that loops has to rebuild the
// game folder itself.
class UndoTest : public SweepTest {
  protected:
    // Passes the store to RunSweep, which is what makes the run write a journal. The check mode is
    // read from check_ at the time of the call, so a test sets it beforehand.
    RecordedRun JournalledRun(const KindSelection& selections = kAllSelected) {
        RecordedRun run;
        return run.Record([&](const SweepOperations& operations) {
            RunSweep(*file_system_, *locale_, game_.FolderText(), selections, check_, exceptions_,
                     shared_, operations, journals_.get());
        });
    }
    RecordedRun Undo(UndoOutcome expected) {
        RecordedRun run;
        // Starts as a failure, so that an undo that ends without giving an outcome cannot pass for
        // a successful one.
        UndoOutcome outcome = UndoOutcome::kJournalDamaged;
        run.Record([&](const SweepOperations& operations) {
            outcome = RunUndo(*file_system_, *journals_, game_.FolderText(), operations);
        });
        // EXPECT and not ASSERT: the fatal form returns without a value, which a function that
        // returns a RecordedRun does not allow.
        EXPECT_EQ(outcome, expected);
        return run;
    }
    // Finds the journal by the name the store derives from the resolved game folder, so that tests
    // can read and alter it directly. The resolved folder is dereferenced without a test, so the
    // game folder has to exist when this is called.
    std::filesystem::path JournalFile() const {
        return journal_folder_.journals() /
               JournalFileName(*journals_->ResolveFolder(game_.RunForm()));
    }
    // Two packages that a run moves, one it leaves (of no kind).
    void MakeSmallGame() {
        game_.MakeFolders();
        game_.WriteIndex({"K1=DM-Deck.unr", "K2=Sky.utx", "K3=Notes.txt"});
        for (const char* key : {"K1", "K2", "K3"}) game_.AddCachedPackage(key);
    }

    // Declared before journals_ because members are constructed in this order and destroyed in
    // reverse: the scoped folder is in place before the store is made and outlasts it.
    ScopedJournalFolder journal_folder_;
    std::unique_ptr<JournalStore> journals_ = MakeHostJournalStore();
};

TEST_F(UndoTest, PutsTheTreeBackByteForByteAndThenHasNothingToUndo) {
    MakeSmallGame();
    const TreeSnapshot before = SnapshotOf(game_.folder());
    JournalledRun();
    // Without a real change here, the comparison after the undo would hold even if the undo did
    // nothing.
    ASSERT_NE(SnapshotOf(game_.folder()), before);

    const RecordedRun undo = Undo(UndoOutcome::kUndone);

    // The index is part of the snapshot, so its lines are back in their first order, K1, K2, K3,
    // and not appended after K3.
    EXPECT_EQ(SnapshotOf(game_.folder()), before);
    EXPECT_EQ(undo.log, (std::vector<std::string>{
                            "------------------", "Map: DM-Deck.unr - restored",
                            "Textures: Sky.utx - restored", "------------------", " "}));
    EXPECT_EQ(undo.boxes, (std::vector<std::pair<MessageKind, std::string>>{
                              {MessageKind::kInformation, "Last run undone"}}));
    EXPECT_EQ(undo.saves, 0);
    // The journal is kept and marked as done; this is how the second undo below comes to have
    // nothing to do.
    EXPECT_TRUE(ReadFileBytes(JournalFile()).ends_with("\ndone\n"));

    const RecordedRun again = Undo(UndoOutcome::kNothingToUndo);
    EXPECT_EQ(again.log,
              (std::vector<std::string>{"------------------", "------------------", " "}));
    EXPECT_EQ(again.boxes.at(0),
              std::make_pair(MessageKind::kInformation, std::string("Nothing to undo")));
    EXPECT_EQ(SnapshotOf(game_.folder()), before);
}

// What a finished run left may change before the undo: each package is
// then left as it is and named, the others come back, and the index gets
// the lines of those that came back.
TEST_F(UndoTest, LeavesWhatChangedSinceTheRunAndSaysWhy) {
    struct Change {
        const char* what;
        std::function<void(UndoTest&)> make;
        std::string line;
    };
    const std::vector<Change> changes = {
        {"a newer file in the cache",
         [](UndoTest& test) { WriteFileBytes(test.game_.At("Cache/K1.uxx"), "downloaded again"); },
         "Map: DM-Deck.unr - not restored (another file is in the cache under its key)"},
        {"the moved file replaced",
         [](UndoTest& test) {
             // This is 15 bytes where the moved package had 10 ("package K1"), so the size alone
             // tells them apart.
             WriteFileBytes(test.game_.At("Maps/DM-Deck.unr"), "a newer version");
         },
         "Map: DM-Deck.unr - not restored (the moved file has another size)"},
        {"the moved file deleted",
         [](UndoTest& test) { std::filesystem::remove(test.game_.At("Maps/DM-Deck.unr")); },
         "Map: DM-Deck.unr - not restored (package not found)"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        UndoTest& test = *this;
        // The fixture's folder still holds the last pass's files, which would make this pass's
        // moves fail as existing.
        std::filesystem::remove_all(game_.folder());
        MakeSmallGame();
        JournalledRun();
        change.make(test);
        const TreeSnapshot changed = SnapshotOf(game_.folder());

        const RecordedRun undo = Undo(UndoOutcome::kSomeNotRestored);

        EXPECT_EQ(undo.log, (std::vector<std::string>{"------------------", change.line,
                                                      "Textures: Sky.utx - restored",
                                                      "------------------", " "}));
        EXPECT_EQ(undo.boxes.at(0),
                  std::make_pair(MessageKind::kWarning,
                                 std::string("Undo done. Some packages not restored. See Log")));
        // Starts from the tree as changed, so whatever was done to K1 has to survive. Only Sky.utx
        // goes back. The run had left K3 alone in the index, so K2's line is added behind it, and
        // K1, which did not come back, gets none.
        TreeSnapshot expected = changed;
        expected.erase("Textures/Sky.utx");
        expected["Cache/K2.uxx"] = "package K2";
        expected["Cache/cache.ini"] = "[Cache]\r\nK3=Notes.txt\r\nK2=Sky.utx\r\n";
        EXPECT_EQ(SnapshotOf(game_.folder()), expected);
    }
}

// A run killed after it replaced the index but before it added the digest
// of what it wrote: the digest it expected stands for it.
TEST_F(UndoTest, KnowsTheNewIndexBeforeItsDigestIsAdded) {
    MakeSmallGame();
    const TreeSnapshot before = SnapshotOf(game_.folder());
    JournalledRun();
    std::string journal = ReadFileBytes(JournalFile());
    const std::size_t digest = journal.find("\ndigest ");
    ASSERT_NE(digest, std::string::npos);
    // Cuts the digest line and all that follows. The + 1 keeps the newline that ends the line
    // before it, so the journal still ends in a whole line.
    WriteFileBytes(JournalFile(), journal.substr(0, digest + 1));

    Undo(UndoOutcome::kUndone);

    EXPECT_EQ(SnapshotOf(game_.folder()), before);
}

// A run that never replaced the index (here refused, as a killed run never
// got to it) leaves the old index, which the undo leaves alone.
TEST_F(UndoTest, LeavesTheOldIndexAlone) {
    MakeSmallGame();
    // Taking away the write permission makes the run refuse to replace the index, while the moves
    // themselves still succeed.
    std::filesystem::permissions(game_.At("Cache/cache.ini"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const TreeSnapshot before = SnapshotOf(game_.folder());
    JournalledRun();
    ASSERT_TRUE(std::filesystem::exists(game_.At("Maps/DM-Deck.unr")));
    // The old index still lists K1 and K2, so the undo has no lines to add once the packages are
    // back.
    ASSERT_EQ(game_.ReadIndex(), before.at("Cache/cache.ini"));

    Undo(UndoOutcome::kUndone);

    TreeSnapshot after = SnapshotOf(game_.folder());
    // The count of 1 also proves that the working file was still there after the undo; erasing it
    // lets the rest be compared with the first snapshot.
    EXPECT_EQ(after.erase("Cache/cache.new"), 1u) << "the run's working file is not touched";
    EXPECT_EQ(after, before);
}

// An index that changed since the run (the game wrote it) keeps its lines
// and gets those of the packages that came back, each once.
TEST_F(UndoTest, AppendsTheRestoredLinesToAnIndexThatChanged) {
    MakeSmallGame();
    JournalledRun();
    // The run left only K3. Here K2 is listed again and the last line has no line end, so the undo
    // has to skip K2's line and close K9's before it adds K1's.
    game_.WriteIndexBytes("[Cache]\r\nK3=Notes.txt\r\nK2=Sky.utx\r\nK9=New.unr");

    Undo(UndoOutcome::kUndone);

    EXPECT_EQ(game_.ReadIndex(),
              "[Cache]\r\nK3=Notes.txt\r\nK2=Sky.utx\r\nK9=New.unr\r\nK1=DM-Deck.unr\r\n");
    EXPECT_TRUE(std::filesystem::exists(game_.At("Cache/K1.uxx")));
    EXPECT_TRUE(std::filesystem::exists(game_.At("Cache/K2.uxx")));
}

// A run that moves nothing keeps the journal of the run before it.
TEST_F(UndoTest, ARunThatMovesNothingLeavesTheJournalAsItWas) {
    MakeSmallGame();
    JournalledRun();
    const std::string journal = ReadFileBytes(JournalFile());
    // The first run took K1 and K2 out of the index and K3 is of no kind, so this one has nothing
    // to move. Had it written a fresh journal, the first run could no longer be undone.
    JournalledRun();
    EXPECT_EQ(ReadFileBytes(JournalFile()), journal);

    const RecordedRun undo = Undo(UndoOutcome::kUndone);
    EXPECT_EQ(undo.log.at(1), "Map: DM-Deck.unr - restored");
}

TEST_F(UndoTest, ADamagedJournalIsReportedAndNeverActedOn) {
    MakeSmallGame();
    JournalledRun();
    std::string journal = ReadFileBytes(JournalFile());
    // K1's package is "package K1", 10 bytes, and this is where its size stands in the move's
    // line. Only K1's move is spoilt; K2's is still readable, yet it must not be restored either.
    const std::size_t size = journal.find(" 10 K1=");
    ASSERT_NE(size, std::string::npos) << journal;
    journal.replace(size, 3, " 1x");
    WriteFileBytes(JournalFile(), journal);
    const TreeSnapshot before = SnapshotOf(game_.folder());

    const RecordedRun undo = Undo(UndoOutcome::kJournalDamaged);

    EXPECT_EQ(undo.log.at(1), "Undo journal damaged.(" +
                                  journals_->PathOf(JournalFile().filename().string()) +
                                  ", line 3: a field of the move is not written as a journal "
                                  "writes it)");
    EXPECT_EQ(undo.boxes.at(0),
              std::make_pair(MessageKind::kError,
                             std::string("Undo journal damaged. Nothing was changed.")));
    EXPECT_EQ(SnapshotOf(game_.folder()), before);
    EXPECT_EQ(ReadFileBytes(JournalFile()), journal) << "the journal was changed";
}

TEST_F(UndoTest, HasNothingToUndoWithoutAJournalOfThisFolder) {
    MakeSmallGame();
    const TreeSnapshot before = SnapshotOf(game_.folder());
    Undo(UndoOutcome::kNothingToUndo);
    EXPECT_EQ(SnapshotOf(game_.folder()), before);

    JournalledRun();
    std::string journal = ReadFileBytes(JournalFile());
    // The search starts behind the newline that opens the folder line, so it finds the one that
    // ends it, and the addition lands at the end of the folder's name.
    const std::size_t folder_end = journal.find('\n', journal.find("\nfolder ") + 1);
    journal.insert(folder_end, "-elsewhere");
    // The file keeps the name that belongs to this game folder, so only the folder written inside
    // it can show that the journal is another's.
    WriteFileBytes(JournalFile(), journal);
    const TreeSnapshot moved = SnapshotOf(game_.folder());
    Undo(UndoOutcome::kNothingToUndo);
    EXPECT_EQ(SnapshotOf(game_.folder()), moved) << "a journal of another folder was acted on";

    RecordedRun missing;
    // Starts as the opposite of what is expected, so that the check below shows RunUndo gave the
    // outcome. RunUndo is called directly because Undo is tied to the fixture's own folder.
    UndoOutcome outcome = UndoOutcome::kUndone;
    missing.Record([&](const SweepOperations& operations) {
        outcome =
            RunUndo(*file_system_, *journals_,
                    game_.RunForm() + "Gone" + file_system_->Separator() + "System", operations);
    });
    EXPECT_EQ(outcome, UndoOutcome::kNothingToUndo);
    EXPECT_EQ(missing.log.at(1), "UT directory not found.(" + game_.RunForm() + "Gone" +
                                     file_system_->Separator() + ")");
}

// With the check on, a run deletes a cached copy of an installed package;
// the undo recreates it from the installed file, byte for byte, while that
// is the same package of the same size, and otherwise leaves it and says so.
TEST_F(UndoTest, RecreatesADeletedCopyWhileTheInstalledFileIsTheSame) {
    const std::string key = "8B4CF5D111D3A2E65000A28C1B6D1A05";
    const std::string sky = "8B4CF5D111D3A2E65000A28C1B6D1A0B";
    const std::string package = PackageBytes(key, std::string(200'000, 'd'));
    const std::string copy_line = "Map: DM-Deck.unr - not restored (installed copy changed)";
    struct Change {
        const char* what;
        std::function<void(const SampleGame&)> make;
        std::string line;
    };
    const std::vector<Change> changes = {
        {"nothing", [](const SampleGame&) {}, "Map: DM-Deck.unr - restored"},
        {"another version installed of the same size",
         [&](const SampleGame& game) {
             // Key and filling are as long as the original's, so the size is equal and only the
             // key in the package tells the two apart.
             WriteFileBytes(
                 game.At("Maps/dm-deck.unr"),
                 PackageBytes("0D0E0F1011D3A2E65000A28C1B6D1A05", std::string(200'000, 'd')));
         },
         copy_line},
        {"the installed file edited",
         [&](const SampleGame& game) {
             WriteFileBytes(game.At("Maps/dm-deck.unr"), package + "more");
         },
         copy_line},
        {"the installed file cut short",
         [&](const SampleGame& game) {
             WriteFileBytes(game.At("Maps/dm-deck.unr"), package.substr(0, 40));
         },
         copy_line},
        {"the installed file deleted",
         [](const SampleGame& game) { std::filesystem::remove(game.At("Maps/dm-deck.unr")); },
         copy_line},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        std::filesystem::remove_all(game_.folder());
        game_.MakeFolders();
        game_.WriteIndex({key + "=DM-Deck.unr", sky + "=Sky.utx"});
        game_.AddCachedPackage(key, package);
        game_.AddCachedPackage(sky, PackageBytes(sky));
        // The installed name differs from the index's in letter case, and the run still takes the
        // package as installed. Sky is not installed, so it is moved in the ordinary way and shows
        // that one refusal does not hold up the others.
        WriteFileBytes(game_.At("Maps/dm-deck.unr"), package);
        const TreeSnapshot before = SnapshotOf(game_.folder());
        check_ = PackageCheck::kOn;
        const RecordedRun run = JournalledRun();
        // Entry 0 is the rule and entry 1 the processing line, so the first package's line is at
        // 2. This and the next check make sure that the copy was deleted, without which there
        // would be nothing to recreate.
        ASSERT_EQ(run.log.at(2), "Map: DM-Deck.unr - already installed");
        ASSERT_FALSE(game_.Holds("Cache/" + key + ".uxx"));
        change.make(game_);
        const TreeSnapshot changed = SnapshotOf(game_.folder());

        // A refused line goes on to a reason in brackets, so only the restored one has this
        // ending.
        const bool restored = change.line.ends_with(" - restored");
        const RecordedRun undo =
            Undo(restored ? UndoOutcome::kUndone : UndoOutcome::kSomeNotRestored);

        EXPECT_EQ(undo.log, (std::vector<std::string>{"------------------", change.line,
                                                      "Textures: Sky.utx - restored",
                                                      "------------------", " "}));
        if (restored) {
            EXPECT_EQ(SnapshotOf(game_.folder()), before);
            continue;
        }
        // The deleted copy stays away and the installed file stays as changed. The run had taken
        // both lines out of the index, so Sky's is the only one in it after the undo.
        TreeSnapshot expected = changed;
        expected.erase("Textures/Sky.utx");
        expected["Cache/" + sky + ".uxx"] = PackageBytes(sky);
        expected["Cache/cache.ini"] = IndexBytes({sky + "=Sky.utx"});
        EXPECT_EQ(SnapshotOf(game_.folder()), expected);
    }
}

// A copy the run never got to delete is still in the cache: nothing to do.
TEST_F(UndoTest, LeavesACopyThatWasNeverDeleted) {
    const std::string key = "8B4CF5D111D3A2E65000A28C1B6D1A05";
    game_.MakeFolders();
    game_.WriteIndex({key + "=DM-Deck.unr"});
    game_.AddCachedPackage(key, PackageBytes(key));
    WriteFileBytes(game_.At("Maps/DM-Deck.unr"), PackageBytes(key));
    const TreeSnapshot before = SnapshotOf(game_.folder());
    check_ = PackageCheck::kOn;
    JournalledRun();
    // As if the run had been killed before its delete: the copy is back in
    // the cache and the index is the old one.
    game_.AddCachedPackage(key, PackageBytes(key));
    game_.WriteIndex({key + "=DM-Deck.unr"});

    // A copy that is already in place counts as undone, not as a failure, and gets no line in the
    // log.
    const RecordedRun undo = Undo(UndoOutcome::kUndone);

    EXPECT_EQ(undo.log,
              (std::vector<std::string>{"------------------", "------------------", " "}));
    EXPECT_EQ(SnapshotOf(game_.folder()), before);
}

// The property: on game folders of every sort whose keys have one spelling
// each, a run that moves packages and its undo leave the tree as it was,
// byte for byte, but for the working file that a run whose index was not
// replaced leaves.
TEST(UndoPropertyTest, ARunAndItsUndoLeaveTheTreeAsItWas) {
    const std::unique_ptr<FileSystem> file_system = MakeHostFileSystem();
    const std::unique_ptr<Locale> locale = MakeHostLocale();
    ScopedJournalFolder journal_folder;
    const std::unique_ptr<JournalStore> journals = MakeHostJournalStore();
    int undone = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each seed has its own game folder, while the journal folder and store are shared by all
        // 200, so the undo has to pick the journal of the right folder.
        TempDir dir;
        const GeneratedGame game = GenerateGame(seed, true);
        game.Write(dir.path());
        const std::string folder_text = dir.text() + "System";
        ExceptionList exceptions(*locale);
        for (const std::string& name : game.exceptions) exceptions.Insert(name);
        const TreeSnapshot before = SnapshotOf(dir.path());

        RecordedRun run;
        SweepShared shared;
        run.Record([&](const SweepOperations& operations) {
            RunSweep(*file_system, *locale, folder_text, game.selection, PackageCheck::kOff,
                     exceptions, shared, operations, journals.get());
        });
        // The log tells whether there is anything to undo; the expected outcome and the expected
        // index both follow from it.
        const bool moved = std::any_of(run.log.begin(), run.log.end(), [](const std::string& line) {
            return line.ends_with(" - copied");
        });
        RecordedRun undo;
        UndoOutcome outcome = UndoOutcome::kJournalDamaged;
        undo.Record([&](const SweepOperations& operations) {
            outcome = RunUndo(*file_system, *journals, folder_text, operations);
        });
        // Checked before the outcome, which would still be the starting value if the undo had
        // ended in an error.
        ASSERT_FALSE(undo.error) << *undo.error;
        ASSERT_EQ(outcome, moved ? UndoOutcome::kUndone : UndoOutcome::kNothingToUndo)
            << ::testing::PrintToString(undo);
        TreeSnapshot after = SnapshotOf(dir.path());
        TreeSnapshot expected = before;
        // Left out only if the run made it. A working file that the generated game already had
        // must match like any other file.
        if (before.count("Cache/cache.new") == 0) after.erase("Cache/cache.new");
        // A run that moves nothing keeps no journal; the lines of missing
        // packages that it dropped stay dropped.
        if (!moved && after.count("Cache/cache.ini") > 0) {
            expected["Cache/cache.ini"] = after["Cache/cache.ini"];
        }
        ASSERT_EQ(after, expected)
            << ::testing::PrintToString(run) << ::testing::PrintToString(undo);
        undone += moved ? 1 : 0;
    }
    // Runs that move nothing say little about the undo, so a generator that came to make mostly
    // such games would fail here and not pass unnoticed.
    EXPECT_GT(undone, 60) << "of 200 runs";
}

}  // namespace
}  // namespace stowfold::testing
