#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/message_kind.h"
#include "core/run_sweep.h"
#include "platform/errors.h"

namespace stowfold::testing {

// What one run, dry run or undo told the user: its log lines, its boxes, the
// save steps it took and the error that ended it, if one did.
struct RecordedRun {
    std::vector<std::string> log;
    std::vector<std::pair<MessageKind, std::string>> boxes;
    int saves = 0;
    std::optional<std::string> error;

    // Operations that record into this object.
    SweepOperations Operations();
    // Calls `run` with Operations(), recording an Error that ends it.
    template <typename Run>
    RecordedRun& Record(Run run) {
        try {
            run(Operations());
        } catch (const Error& raised) {
            error = raised.what();
        }
        return *this;
    }
    bool operator==(const RecordedRun&) const = default;
};

void PrintTo(const RecordedRun& run, std::ostream* out);

}  // namespace stowfold::testing
