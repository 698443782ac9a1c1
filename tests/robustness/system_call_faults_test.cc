// The POSIX layer's own moving calls (renameat2, link, unlink) failing at
// their Nth call in a whole run, in each of the layer's ways of moving: the
// failed move is logged and kept in the index, every other package moves,
// and no package is lost or left half-copied.
#include <gtest/gtest.h>

#include <errno.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/posix/cp1252_locale.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_calls.h"
#include "tests/robustness/large_game.h"
#include "tests/robustness/run_in_process.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {
namespace {

enum class MoveWay {
    kRenameNoReplace,    // the kernel and the file system have the flag
    kLinkThenUnlink,     // the file system refuses the flag (EINVAL)
    kCopyAcrossSystems,  // the cache and the kind folders are on two file systems
};

// Text for failure messages. The switch has no default, which lets the compiler warn when a new
// MoveWay is not handled.
const char* NameOf(MoveWay way) {
    switch (way) {
        case MoveWay::kRenameNoReplace:
            return "renameat2";
        case MoveWay::kLinkThenUnlink:
            return "link and unlink";
        case MoveWay::kCopyAcrossSystems:
            return "copy across file systems";
    }
    return "?";
}

// GoogleTest allows only letters, digits and underscores in a parameter's name, so the texts of
// NameOf, with their spaces, cannot serve here.
std::string TestNameOf(MoveWay way) {
    switch (way) {
        case MoveWay::kRenameNoReplace:
            return "RenameNoReplace";
        case MoveWay::kLinkThenUnlink:
            return "LinkThenUnlink";
        case MoveWay::kCopyAcrossSystems:
            return "CopyAcrossSystems";
    }
    return "Unknown";
}

// "/g/Cache/a" gives "/g/Cache". A path without a slash comes back whole, because substr then
// takes everything.
std::string FolderOf(const char* path) {
    const std::string text = path;
    return text.substr(0, text.rfind('/'));
}

// The real calls, bent to the chosen way of moving, with the Nth call
// (counted from 1 over all three) failing with `error_number`.
class CountedCalls final : public posix::SystemCalls {
  public:
    // `calls` belongs to the caller and must outlive this object; through it the count can still
    // be read after the file system has taken ownership.
    CountedCalls(MoveWay way, std::size_t fail_at, int error_number, std::size_t& calls)
        : way_(way), fail_at_(fail_at), error_number_(error_number), calls_(calls) {}

    int RenameNoReplace(const posix::FileAt& from, const posix::FileAt& to) override {
        // Fails() comes first in each override, so a call that the chosen way would refuse anyway
        // still gets a number and can be the one that fails. The result is an error number, not -1
        // with errno.
        if (Fails()) return error_number_;
        if (way_ == MoveWay::kLinkThenUnlink) return EINVAL;
        // Only a move between folders is refused. A rename within one folder goes to the real
        // call, as it would on two real file systems.
        if (way_ == MoveWay::kCopyAcrossSystems && FolderOf(from.path) != FolderOf(to.path)) return EXDEV;
        return SystemCalls::RenameNoReplace(from, to);
    }
    int Link(const posix::FileAt& from, const posix::FileAt& to) override {
        if (Fails()) return error_number_;
        if (way_ == MoveWay::kCopyAcrossSystems && FolderOf(from.path) != FolderOf(to.path)) return EXDEV;
        return SystemCalls::Link(from, to);
    }
    int Unlink(const posix::FileAt& file) override {
        if (Fails()) return error_number_;
        return SystemCalls::Unlink(file);
    }

  private:
    // The count goes up before the comparison, so the first call is number 1 and a fail_at_ of 0
    // matches no call. Equality, not >=, makes exactly one call fail and lets the later ones
    // through.
    bool Fails() { return ++calls_ == fail_at_; }

    MoveWay way_;
    std::size_t fail_at_;
    int error_number_;
    std::size_t& calls_;
};

struct Outcome {
    InProcessRun run;
    std::size_t calls = 0;
};

Outcome RunWithCalls(const LargeGame& game, MoveWay way, std::size_t fail_at, int error_number) {
    Outcome outcome;
    // Declared after `outcome`, so it is destroyed first and its calls never count into a dead
    // object.
    posix::PosixFileSystem files(
        std::make_unique<CountedCalls>(way, fail_at, error_number, outcome.calls));
    posix::Cp1252Locale locale;
    outcome.run = RunOver(game, files, locale);
    return outcome;
}

class SystemCallFaultsTest : public ::testing::TestWithParam<MoveWay> {};

// A run without faults first counts the calls. Then each position from 1 to that count gets a
// fresh game and a run of its own, once for each errno, so 30 calls would mean 60 runs.
TEST_P(SystemCallFaultsTest, EachFailingCallFailsOneMoveAndLosesNothing) {
    constexpr std::size_t kLines = 20;
    std::size_t calls_in_whole_run = 0;
    std::size_t blocked = 0;
    {
        TempDir dir;
        const LargeGame game(dir.path(), kLines);
        game.Write();
        const Outcome whole = RunWithCalls(game, GetParam(), 0, 0);
        calls_in_whole_run = whole.calls;
        // Some packages cannot move even without a fault. Their number is the baseline against
        // which the faulty runs are compared.
        blocked = game.blocked_count();
        ASSERT_EQ(whole.run.error, "");
        ASSERT_EQ(whole.run.CountLogLinesEndingIn(" - error (file exists)"), blocked);
        ASSERT_EQ(game.IndexMatchesCache(), "");
    }
    // Without this, a counter that was never reached would leave the loop below empty and the test
    // would pass with nothing tried.
    ASSERT_GT(calls_in_whole_run, 10u);

    for (const int error_number : {EIO, ENOSPC}) {
        // Up to its failing call a run should make the same calls as the clean one, so each n in
        // this range is reached.
        for (std::size_t n = 1; n <= calls_in_whole_run; ++n) {
            const std::string context = std::string(NameOf(GetParam())) + ", call " +
                                        std::to_string(n) + " fails with errno " +
                                        std::to_string(error_number);
            TempDir dir;
            const LargeGame game(dir.path(), kLines);
            game.Write();
            const Outcome outcome = RunWithCalls(game, GetParam(), n, error_number);

            EXPECT_EQ(outcome.run.error, "") << context;
            // The failed move is expected to log the same ending as a blocked one, whichever errno
            // was injected: with 3 blocked packages, 4 such lines.
            EXPECT_EQ(outcome.run.CountLogLinesEndingIn(" - error (file exists)"), blocked + 1)
                << context;
            // An ASSERT, because the next line reads the first box.
            ASSERT_EQ(outcome.run.boxes.size(), 1u) << context;
            EXPECT_EQ(outcome.run.boxes[0].first, MessageKind::kWarning) << context;
            const LargeGame::State state = game.Inspect();
            for (const std::string& problem : state.problems) ADD_FAILURE() << context << problem;
            // A move that fails halfway must be taken back: no package may be left at both its old
            // and its new place.
            EXPECT_EQ(state.both, 0u) << context;
            EXPECT_EQ(game.IndexMatchesCache(), "") << context;
            EXPECT_EQ(game.StrayFiles(), std::vector<std::string>{}) << context;
            // EXPECT and ADD_FAILURE let the loop go on, so this stops it at the first bad
            // position, and the output shows one context instead of hundreds.
            if (HasFailure()) return;
        }
    }
}

// Each way of moving becomes a test of its own, so one can fail or be run by name without the
// others.
INSTANTIATE_TEST_SUITE_P(EveryWayOfMoving, SystemCallFaultsTest,
                         ::testing::Values(MoveWay::kRenameNoReplace, MoveWay::kLinkThenUnlink,
                                           MoveWay::kCopyAcrossSystems),
                         [](const ::testing::TestParamInfo<MoveWay>& info) {
                             return TestNameOf(info.param);
                         });

}  // namespace
}  // namespace stowfold::testing
