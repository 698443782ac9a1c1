#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/sample_game.h"

namespace stowfold::testing {

// Runs the built stowfold-sweep on a sample game, with its settings store
// in a temporary XDG_CONFIG_HOME.
class CliTest : public ::testing::Test {
  protected:
    CliTest() : config_home_(temp_.path() / "config"), game_(temp_.path()) {}

    ProcessResult Sweep(const std::vector<std::string>& arguments) {
        return RunProcess(STOWFOLD_SWEEP_PATH, arguments,
                          {"XDG_CONFIG_HOME=" + (temp_.path() / "config").string()});
    }

    void StoreAllValues(const std::string& exceptions_str = "") {
        config_home_.WriteStore(StoredValues(true, "c:\\UnrealTournament", exceptions_str));
    }

    TempDir temp_;
    ScopedConfigHome config_home_;
    SampleGame game_;
};

}  // namespace stowfold::testing
