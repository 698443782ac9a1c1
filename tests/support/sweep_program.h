#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/sample_game.h"
#include "tests/support/scoped_user_store.h"

namespace stowfold::testing {

// The built stowfold-sweep.
std::string SweepProgramPath();

// Runs stowfold-sweep to its end with these arguments, over `store`.
ProcessResult RunSweepProgram(const ScopedUserStore& store,
                              const std::vector<std::string>& arguments);

// Runs stowfold-sweep on the game's System folder, over a settings store
// made for this run alone.
ProcessResult SweepOnce(const SampleGame& game);

// The lines of a run's standard output, each without its LF.
std::vector<std::string> LinesOf(const std::string& out);

}  // namespace stowfold::testing
