/*
 * Runs the built sweep program as a child process in the environment of a test's own settings
 * store, and splits its output into lines.
 */
#include "tests/support/sweep_program.h"

namespace stowfold::testing {

std::string SweepProgramPath() { return STOWFOLD_SWEEP_PATH; }

ProcessResult RunSweepProgram(const ScopedUserStore& store,
                              const std::vector<std::string>& arguments) {
    return RunProcess(SweepProgramPath(), arguments, store.ChildEnvironment());
}

ProcessResult SweepOnce(const SampleGame& game) {
    const ScopedUserStore store;
    return RunSweepProgram(store, {game.FolderText()});
}

std::vector<std::string> LinesOf(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last LF is left out: "a", LF, "b" gives only "a".
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(out.substr(start, end - start));
    }
    return lines;
}

}  // namespace stowfold::testing
