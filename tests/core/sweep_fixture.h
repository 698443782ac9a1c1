#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/exception_list.h"
#include "core/run_sweep.h"
#include "platform/platform.h"
#include "tests/support/sample_game.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {

inline constexpr KindSelection kAllSelected = {true, true, true, true, true};

// A sample game in a temporary folder, and a run of RunSweep over it through
// the host's file system, with the operations recorded. Each test makes the
// game's folders itself (game_.MakeFolders()), so that it may leave some out.
class GameScene {
  public:
    GameScene();

    // Runs RunSweep with the game's folder text.
    void Sweep(const KindSelection& selections = kAllSelected);
    void Sweep(FileSystem& file_system, const KindSelection& selections = kAllSelected);
    void Sweep(FileSystem& file_system, const std::string& folder_text,
               const KindSelection& selections);

    // The log lines from "Processing files....." to "Done", both left out.
    std::vector<std::string> ProcessingLines() const;

    TempDir dir_;
    SampleGame game_;
    std::unique_ptr<FileSystem> file_system_;
    std::unique_ptr<Locale> locale_;
    PackageCheck check_ = PackageCheck::kOff;
    ExceptionList exceptions_;
    SweepShared shared_;
    std::vector<std::string> log_;
    int saves_ = 0;
    std::vector<std::pair<MessageKind, std::string>> boxes_;
};

class SweepTest : public ::testing::Test, public GameScene {};

}  // namespace stowfold::testing
