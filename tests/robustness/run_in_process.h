#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/exception_list.h"
#include "core/message_kind.h"
#include "core/run_sweep.h"
#include "platform/file_system.h"
#include "platform/locale.h"
#include "tests/robustness/large_game.h"

namespace stowfold::testing {

// What one RunSweep over a LargeGame gave.
struct InProcessRun {
    std::vector<std::string> log;
    std::vector<std::pair<MessageKind, std::string>> boxes;
    int saves = 0;
    std::string error;  // the message of the error that ended the run, if one did

    std::size_t CountLogLinesEndingIn(const std::string& tail) const;
};

// Runs RunSweep over the game as stowfold-sweep would with its arguments.
InProcessRun RunOver(const LargeGame& game, FileSystem& file_system, const Locale& locale);

}  // namespace stowfold::testing
