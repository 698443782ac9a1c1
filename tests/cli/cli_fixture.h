#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/process_runner.h"
#include "tests/support/journal_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/sample_game.h"
#include "tests/ui/stored_values.h"

namespace stowfold::testing {

// Runs the built stowfold-sweep on a sample game, with the user's settings
// store emptied and a journal folder of its own for the test.
class CliTest : public ::testing::Test {
  protected:
    CliTest() : game_(temp_.path()) {}

    ProcessResult Sweep(const std::vector<std::string>& arguments) {
        std::vector<std::string> environment = store_.ChildEnvironment();
        environment.push_back(journals_.ChildEnvironment());
        return RunProcess(STOWFOLD_SWEEP_PATH, arguments, environment);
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
    ScopedJournalFolder journals_;
    SampleGame game_;
};

}  // namespace stowfold::testing
