#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sample_game.h"
#include "tests/support/scoped_user_store.h"
#include "tests/support/sweep_program.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {

// Runs the built stowfold-sweep on a sample game, with the user's settings
// store emptied and a journal folder of its own for the test.
class CliTest : public ::testing::Test {
  protected:
    CliTest() : game_(temp_.path()) {}

    ProcessResult Sweep(const std::vector<std::string>& arguments) {
        return RunSweepProgram(store_, arguments);
    }

    struct LoadingCommand {
        const char* name;
        std::vector<std::string> arguments;
    };
    // The two commands that load the store before anything else.
    std::vector<LoadingCommand> LoadingCommands() const {
        return {{"run", {game_.FolderText()}}, {"list", {"--list-exceptions"}}};
    }

    void StoreAllValues(const std::string& exceptions_str = "") {
        store_.Write(StoredValues(true, "c:\\UnrealTournament", exceptions_str));
    }

    TempDir temp_;
    ScopedUserStore store_;
    SampleGame game_;
};

}  // namespace stowfold::testing
