// Ends stowfold-sweep.exe with TerminateProcess at many moments of a sweep of
// a few thousand packages, then checks what the kill left: every package
// whole and in exactly one place, and a cache.ini that is there and reads as
// the old index or the new one. A second run must then finish the job, and
// the registry key that both runs saved (one of the test's own) must load.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "core/cache_index.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "tests/robustness/kill_schedule.h"
#include "tests/robustness/kill_tally.h"
#include "tests/robustness/large_game.h"
#include "tests/robustness/undo_tally.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_user_store.h"
#include "tests/support/sweep_program.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {
namespace {

using Clock = std::chrono::steady_clock;
// Smaller than the POSIX suite's game: every file operation goes through
// wineserver, and each kill costs four starts of the program and two looks
// at every file.
constexpr std::size_t kLines = 1000;
constexpr int kSpread = 20;
// Well inside the tests' timeout, with room for the last kill and its checks.
constexpr std::chrono::seconds kKillBudget(150);

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Reads cache.ini with the program's own reader over the Win32 layer: it
// opens, its first line is the section, and every further line is one of
// the old index's lines, in their old order. Empty when it does.
std::string IndexReadProblem(const std::filesystem::path& index, const std::string& old_index) {
    const std::vector<std::string> old_lines = Lines(old_index);
    std::vector<std::string> lines;
    try {
        IndexReader reader(MakeHostFileSystem()->OpenReader(index.string()));
        for (std::string line; !reader.AtEnd();) {
            reader.ReadLine(line);
            lines.push_back(line);
        }
        reader.Close();
    } catch (const IoError& error) {
        return "cache.ini does not read: " + std::string(error.what());
    }
    if (lines.empty() || lines.front() != old_lines.front()) return "cache.ini has no section";
    auto next_old = old_lines.begin() + 1;
    for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
        next_old = std::find(next_old, old_lines.end(), *line);
        if (next_old == old_lines.end()) return "cache.ini holds a line out of place: " + *line;
        ++next_old;
    }
    return {};
}

class Win32CrashPointTest : public ::testing::Test {
  protected:
    // How long one whole run takes here, start-up included.
    std::chrono::nanoseconds TimeOneRun() {
        TempDir dir;
        ScopedUserStore store;
        LargeGame game(dir.path(), kLines);
        game.Write();
        const auto start = Clock::now();
        const ProcessResult run = RunSweepProgram(store, game.SweepArguments());
        const auto took = Clock::now() - start;
        EXPECT_EQ(run.exit_status, kExitDoneWithErrors) << run.err;
        const ProcessResult listing = RunSweepProgram(store, {"--list-exceptions"});
        EXPECT_EQ(listing.exit_status, kExitDone) << listing.err;
        saved_listing_ = listing.out;
        return took;
    }

    // What a start finds in the key: it loads, and after a run that ended by
    // itself it lists what an uninterrupted run saves (the names --except
    // gave and those the run found repeated).
    void ExpectStoreLoads(const ScopedUserStore& store, bool saved, const std::string& context) {
        const ProcessResult start = RunSweepProgram(store, {"--list-exceptions"});
        EXPECT_EQ(start.exit_status, kExitDone)
            << context << ": the store does not load: " << start.err;
        if (saved) {
            EXPECT_EQ(start.out, saved_listing_) << context << ": the saved exception list";
        }
    }

    void ExpectIndexReads(const LargeGame& game, const std::filesystem::path& game_folder,
                          const std::string& context) {
        const std::filesystem::path index = game_folder / "Cache" / "cache.ini";
        if (!std::filesystem::exists(index)) return;  // Inspect() reports it missing
        EXPECT_EQ(IndexReadProblem(index, game.OldIndex()), "") << context;
    }

    // Kills one run after `delay` and checks the leftovers, then finishes
    // the job with a second run and checks again.
    void KillAndRecover(std::chrono::nanoseconds delay, KillTally& tally) {
        TempDir dir;
        ScopedUserStore store;
        LargeGame game(dir.path(), kLines);
        const std::filesystem::path& game_folder = game.folder();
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
        EXPECT_EQ(state.both, 0u) << context << ": a move left a package in two places";
        ExpectIndexReads(game, game_folder, context);
        tally.Count(killed, state);
        tally.stray_files += game.StrayFiles().size();
        ExpectStoreLoads(store, !killed, context);

        const std::string again = context + ", then run again";
        const ProcessResult second = RunSweepProgram(store, game.SweepArguments());
        EXPECT_EQ(second.exit_status, kExitDoneWithErrors) << again << ": " << second.err;
        const LargeGame::State after = game.Inspect();
        for (const std::string& problem : after.problems) ADD_FAILURE() << again << ": " << problem;
        EXPECT_EQ(after.both, 0u) << again;
        EXPECT_EQ(game.IndexMatchesCache(), "") << again;
        EXPECT_TRUE(after.index_is_final) << again;
        EXPECT_FALSE(std::filesystem::exists(game_folder / "Cache" / "cache.new")) << again;
        ExpectIndexReads(game, game_folder, again);
        ExpectStoreLoads(store, true, again);
    }

    // Right after the start, then at delays spread over a whole run and a
    // little past it, since a run that writes its output to files is not
    // timed and may take longer than the timed one.
    static std::vector<std::chrono::nanoseconds> Delays(std::chrono::nanoseconds whole_run) {
        std::vector<std::chrono::nanoseconds> delays{std::chrono::nanoseconds(0)};
        for (int i = 1; i <= kSpread; ++i) delays.push_back(whole_run * 5 * i / (4 * kSpread));
        return delays;
    }

    std::string saved_listing_;
};

TEST_F(Win32CrashPointTest, TerminatedAnywhereLosesNoPackageAndKeepsAnIndex) {
    const auto whole_run = TimeOneRun();
    KillTally tally;
    std::printf("%zu lines, a whole run %lld ms\n", kLines,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(whole_run).count()));
    KillSchedule(Delays(whole_run), kKillBudget).Run([&](std::chrono::nanoseconds delay) {
        KillAndRecover(delay, tally);
        return !HasFailure();
    });
    tally.Print("under Wine");
    EXPECT_EQ(tally.stray_files, 0u);
}

// An undo after TerminateProcess at any moment puts the game folder back as
// it was before the run, byte for byte. The journals go to the store's
// folder of the test's own (LOCALAPPDATA of the children).
TEST_F(Win32CrashPointTest, AnUndoAfterATerminationAnywherePutsTheTreeBack) {
    const auto whole_run = TimeOneRun();
    UndoTally tally;
    KillSchedule(Delays(whole_run), kKillBudget).Run([&](std::chrono::nanoseconds delay) {
        TempDir dir;
        ScopedUserStore store;
        LargeGame game(dir.path(), kLines);
        game.Write();
        const TreeSnapshot before = GameTree(game.folder());
        const std::string context = "terminated after " + std::to_string(delay.count()) + " ns";

        StartedProcess child(SweepProgramPath(), game.SweepArguments(), store.ChildEnvironment(),
                             dir.path() / "out", dir.path() / "err");
        child.EndAfter(delay);
        const LargeGame::State state = game.Inspect();
        const ProcessResult undo = RunSweepProgram(store, {"--undo", game.FolderText()});

        ++tally.kills;
        tally.packages_restored += CountOf(undo.out, " - restored\n");
        if (undo.exit_status == kExitNotStarted) {
            ++tally.nothing_to_undo;
            EXPECT_EQ(state.moved, 0u) << context << ": packages moved and nothing to undo";
        } else {
            EXPECT_EQ(undo.exit_status, kExitDone) << context << ": " << undo.err << undo.out;
        }
        const TreeSnapshot after = GameTree(game.folder());
        EXPECT_EQ(Differences(before, after), "") << context << ": " << undo.out.substr(0, 2000);
        if (after == before) ++tally.fully_restored;
        return !HasFailure();
    });
    tally.Print("undo after a terminated run, under Wine");
    EXPECT_EQ(tally.fully_restored, tally.kills);
    EXPECT_LT(tally.nothing_to_undo, tally.kills) << "no kill came after the journal";
}

}  // namespace
}  // namespace stowfold::testing
