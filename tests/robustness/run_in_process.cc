/*
 * Runs a sweep inside the test process and turns what it reports through callbacks into plain
 * data. The callbacks write into one local result, so lines, boxes and saves from before an error
 * stay in it beside the error's message.
 */
#include "tests/robustness/run_in_process.h"

#include "platform/errors.h"

namespace stowfold::testing {

std::size_t InProcessRun::CountLogLinesEndingIn(const std::string& tail) const {
    std::size_t count = 0;
    for (const std::string& line : log) count += line.ends_with(tail) ? 1 : 0;
    return count;
}

InProcessRun RunOver(const LargeGame& game, FileSystem& file_system, const Locale& locale) {
    InProcessRun run;
    ExceptionList exceptions(locale);
    for (const std::string& name : game.listed()) exceptions.InsertIfAbsent(name);
    SweepShared shared;
    SweepOperations operations;
    operations.add_log_line = [&run](const std::string& line) { run.log.push_back(line); };
    operations.save_settings = [&run] { ++run.saves; };
    operations.show_message = [&run](MessageKind kind, const std::string& text) {
        run.boxes.emplace_back(kind, text);
    };
    // Only an Error becomes part of the result; an exception of another type leaves RunOver and
    // reaches the calling test.
    try {
        RunSweep(file_system, locale, game.FolderText(), LargeGame::Selection(), PackageCheck::kOff,
                 exceptions, shared, operations);
    } catch (const Error& error) {
        run.error = error.what();
    }
    return run;
}

}  // namespace stowfold::testing
