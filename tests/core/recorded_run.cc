/*
 * Collects what a run reports into a RecordedRun and prints it readably when a test comparison
 * fails.
 */
#include "tests/core/recorded_run.h"

#include <ostream>

namespace stowfold::testing {

// The callbacks hold a pointer to this object, so it must stay alive and in place as long as the
// operations are used.
SweepOperations RecordedRun::Operations() {
    SweepOperations operations;
    operations.add_log_line = [this](const std::string& line) { log.push_back(line); };
    operations.save_settings = [this] { ++saves; };
    operations.show_message = [this](MessageKind kind, const std::string& text) {
        boxes.emplace_back(kind, text);
    };
    return operations;
}

// GoogleTest finds this by its name and argument type.
void PrintTo(const RecordedRun& run, std::ostream* out) {
    for (const std::string& line : run.log) *out << "\n  log: " << line;
    for (const auto& [kind, text] : run.boxes)
        *out << "\n  box: " << CaptionOf(kind) << ": " << text;
    *out << "\n  saves: " << run.saves;
    if (run.error) *out << "\n  error: " << *run.error;
}

}  // namespace stowfold::testing
