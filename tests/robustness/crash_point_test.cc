// Kills stowfold-sweep with SIGKILL at many moments of a large sweep, then
// checks what a crash may leave: every package whole and in one place, an
// index that is the old one or the new one, a store that the next start
// loads (a kill in the save step leaves the store as it was before it). A
// second run must then finish the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "platform/posix/reg_file_format.h"
#include "tests/robustness/kill_schedule.h"
#include "tests/robustness/kill_tally.h"
#include "tests/robustness/large_game.h"
#include "tests/robustness/scratch_mounts.h"
#include "tests/robustness/undo_tally.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_user_store.h"
#include "tests/support/sweep_program.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {
namespace {

using Clock = std::chrono::steady_clock;
// Well inside the tests' timeout, with room for the last kill and its checks.
constexpr std::chrono::seconds kKillBudget(150);

class CrashPointTest : public ::testing::Test {
  protected:
    explicit CrashPointTest(std::size_t lines = 3000) : lines_(lines) {}

    // How long one whole run takes here, start-up included.
    std::chrono::nanoseconds TimeOneRun(const std::vector<std::string>& elsewhere,
                                        const std::filesystem::path& elsewhere_root) {
        TempDir dir;
        ScopedUserStore store;
        LargeGame game(dir.path(), lines_, elsewhere, elsewhere_root / "timing");
        game.Write();
        const auto start = Clock::now();
        const ProcessResult output = RunSweepProgram(store, game.SweepArguments());
        const auto took = Clock::now() - start;
        EXPECT_EQ(output.exit_status, kExitDoneWithErrors) << output.err;
        std::error_code ignored;
        std::filesystem::remove_all(elsewhere_root / "timing", ignored);
        return took;
    }

    // Kills one run after `delay` and checks the leftovers, then finishes
    // the job with a second run and checks again.
    void KillAndRecover(std::chrono::nanoseconds delay, bool crosses_file_systems,
                        const std::vector<std::string>& elsewhere,
                        const std::filesystem::path& elsewhere_root, KillTally& tally) {
        TempDir dir;
        ScopedUserStore store;
        const std::filesystem::path other = elsewhere_root.empty()
                                                ? std::filesystem::path()
                                                : elsewhere_root / dir.path().filename();
        LargeGame game(dir.path(), lines_, elsewhere, other);
        game.Write();
        const std::string context = "killed after " + std::to_string(delay.count()) + " ns";

        StartedProcess child(SweepProgramPath(), game.SweepArguments(), store.ChildEnvironment(),
                             dir.path() / "out", dir.path() / "err");
        const bool killed = child.EndAfter(delay);

        const LargeGame::State state = game.Inspect();
        for (const std::string& problem : state.problems)
            ADD_FAILURE() << context << ": " << problem;
        EXPECT_TRUE(state.index_is_old || state.index_is_final)
            << context << ": cache.ini is neither the old index nor the new one";
        if (!crosses_file_systems) {
            EXPECT_EQ(state.both, 0u) << context << ": a rename left a package in two places";
        }
        tally.Count(killed, state);
        tally.stray_files += game.StrayFiles().size();
        ExpectStoreParses(store, context);
        ExpectStoreLoads(store, context);

        const ProcessResult second = RunSweepProgram(store, game.SweepArguments());
        EXPECT_EQ(second.exit_status, kExitDoneWithErrors) << context << ": " << second.err;
        const LargeGame::State after = game.Inspect();
        for (const std::string& problem : after.problems) {
            ADD_FAILURE() << context << ", then run again: " << problem;
        }
        EXPECT_EQ(game.IndexMatchesCache(), "") << context << ", then run again";
        EXPECT_EQ(after.both, state.both) << context << ": the second run made another copy";
        if (state.both == 0) {
            EXPECT_TRUE(after.index_is_final) << context << ", then run again";
            EXPECT_FALSE(std::filesystem::exists(game.folder() / "Cache" / "cache.new")) << context;
        }
        ExpectStoreParses(store, context + ", then run again");
        ExpectStoreLoads(store, context + ", then run again");
        const std::filesystem::path store_folder = store.StoreFile().parent_path();
        if (std::filesystem::exists(store_folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(store_folder)) {
                EXPECT_FALSE(entry.path().filename().string().starts_with("user.reg.tmp-"))
                    << context << ", then run again: the save left " << entry.path().filename();
            }
        }
        if (!other.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(other, ignored);
        }
    }

    static void ExpectStoreParses(const ScopedUserStore& store, const std::string& context) {
        if (!std::filesystem::exists(store.StoreFile())) return;
        const posix::RegParseResult parsed = posix::ParseRegFile(ReadFileBytes(store.StoreFile()));
        EXPECT_TRUE(parsed.ok) << context << ": user.reg does not parse at line " << parsed.line;
    }

    // A start finds the store whole: the key with all its values, or no key.
    static void ExpectStoreLoads(const ScopedUserStore& store, const std::string& context) {
        const ProcessResult start = RunSweepProgram(store, {"--list-exceptions"});
        EXPECT_EQ(start.exit_status, kExitDone)
            << context << ": the store does not load: " << start.err;
    }

    // Kills right after the start, then at delays spread over a whole run.
    static std::vector<std::chrono::nanoseconds> Delays(std::chrono::nanoseconds whole_run,
                                                        int spread) {
        using std::chrono::microseconds;
        std::vector<std::chrono::nanoseconds> delays{std::chrono::nanoseconds(0), microseconds(20),
                                                     microseconds(100), microseconds(500),
                                                     microseconds(2000)};
        // The start of the child is not timed, so the last tenth would
        // mostly find the run over.
        for (int i = 1; i <= spread; ++i) delays.push_back(whole_run * 9 * i / (10 * spread));
        return delays;
    }

    std::size_t lines_;
};

class UndoAfterCrashTest : public CrashPointTest {
  protected:
    // Kills one run after `delay`, then undoes it: the game folder must be
    // as it was before the run, byte for byte. With `undo_delay`, the first
    // undo is killed too, and a second one must finish the job.
    void KillAndUndo(std::chrono::nanoseconds delay, std::chrono::nanoseconds undo_delay,
                     UndoTally& tally) {
        TempDir dir;
        ScopedUserStore store;
        LargeGame game(dir.path(), lines_);
        game.Write();
        const TreeSnapshot before = GameTree(game.folder());
        const std::string context = "killed after " + std::to_string(delay.count()) + " ns";

        StartedProcess run(SweepProgramPath(), game.SweepArguments(), store.ChildEnvironment(),
                           dir.path() / "out", dir.path() / "err");
        run.EndAfter(delay);
        const LargeGame::State state = game.Inspect();
        const std::vector<std::string> undo_arguments{"--undo", game.FolderText()};
        if (undo_delay.count() > 0) {
            StartedProcess first_undo(SweepProgramPath(), undo_arguments, store.ChildEnvironment(),
                                      dir.path() / "out", dir.path() / "err");
            first_undo.EndAfter(undo_delay);
        }
        const ProcessResult undo = RunSweepProgram(store, undo_arguments);

        ++tally.kills;
        tally.packages_restored += CountOf(undo.out, " - restored\n");
        if (undo.exit_status == kExitNotStarted) ++tally.nothing_to_undo;
        if (undo.exit_status == kExitNotStarted) {
            // A first undo that was killed may have finished and marked its journal.
            if (undo_delay.count() == 0) {
                EXPECT_EQ(state.moved, 0u) << context << ": packages moved and nothing to undo";
            }
        } else {
            EXPECT_EQ(undo.exit_status, kExitDone) << context << ": " << undo.err << undo.out;
        }
        EXPECT_EQ(CountOf(undo.out, "not restored"), 0u) << context << ": " << undo.out;
        const TreeSnapshot after = GameTree(game.folder());
        EXPECT_EQ(Differences(before, after), "") << context << ": " << undo.out.substr(0, 2000);
        if (after == before) ++tally.fully_restored;
    }
};

// Every move across file systems copies and syncs, so fewer lines keep the
// run as short as the one within a file system.
class CrashAcrossFileSystemsTest : public CrashPointTest {
  protected:
    CrashAcrossFileSystemsTest() : CrashPointTest(1000) {}
};

TEST_F(CrashPointTest, KilledAnywhereWithinOneFileSystemLosesNothing) {
    const auto whole_run = TimeOneRun({}, {});
    KillTally tally;
    KillSchedule(Delays(whole_run, 30), kKillBudget).Run([&](std::chrono::nanoseconds delay) {
        KillAndRecover(delay, false, {}, {}, tally);
        return !HasFailure();
    });
    tally.Print("one file system");
    EXPECT_EQ(tally.stray_files, 0u);
}

TEST_F(UndoAfterCrashTest, AnUndoAfterAKillAnywherePutsTheTreeBack) {
    const auto whole_run = TimeOneRun({}, {});
    UndoTally tally;
    KillSchedule(Delays(whole_run, 30), kKillBudget).Run([&](std::chrono::nanoseconds delay) {
        KillAndUndo(delay, std::chrono::nanoseconds(0), tally);
        return !HasFailure();
    });
    tally.Print("undo after a killed run");
    EXPECT_EQ(tally.fully_restored, tally.kills);
    EXPECT_LT(tally.nothing_to_undo, tally.kills) << "no kill came after the journal";
}

// An undo is itself right when killed: the next one finishes it.
TEST_F(UndoAfterCrashTest, AnUndoKilledAnywhereIsFinishedByTheNext) {
    const auto whole_run = TimeOneRun({}, {});
    UndoTally tally;
    // The run is left to finish (killed well after its end); the first undo
    // is killed at moments spread over an undo, which takes about half a
    // run's time (no first pass, no journal to write).
    KillSchedule(Delays(whole_run / 2, 12), kKillBudget).Run([&](std::chrono::nanoseconds delay) {
        KillAndUndo(whole_run * 4, delay, tally);
        return !HasFailure();
    });
    tally.Print("undo killed, then undone again");
    EXPECT_EQ(tally.fully_restored, tally.kills);
    EXPECT_LT(tally.nothing_to_undo, tally.kills) << "no kill came after the journal";
}

TEST_F(CrashAcrossFileSystemsTest, KilledAnywhereNeverLosesAPackage) {
    OtherFileSystemFolder other;
    if (!other.available()) GTEST_SKIP() << "no second file system: " << other.why();
    const std::vector<std::string> elsewhere{"Maps", "Textures"};
    const auto whole_run = TimeOneRun(elsewhere, other.path());
    KillTally tally;
    KillSchedule(Delays(whole_run, 25), kKillBudget).Run([&](std::chrono::nanoseconds delay) {
        KillAndRecover(delay, true, elsewhere, other.path(), tally);
        return !HasFailure();
    });
    tally.Print("across file systems");
}

}  // namespace
}  // namespace stowfold::testing
