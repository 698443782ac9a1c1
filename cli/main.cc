/*
 * Entry point of the console program: it parses the arguments, answers usage errors, --help and
 * --version on the spot, and hands every other mode to RunSweepCommand, whose result becomes the
 * exit status.
 */
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <string>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/exit_status.h"
#include "cli/sweep_command.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    using namespace stowfold;
#ifdef _WIN32
    // Log lines are the program's bytes followed by LF, with no CR put in.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = ParseSweepArguments(arguments);
    // The problem and the full usage go to standard error, which leaves standard output empty for
    // a caller that reads it.
    if (const auto* usage_error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "stowfold-sweep: %s\n%s", usage_error->problem.c_str(),
                     UsageText().c_str());
        return kExitUsage;
    }
    const SweepArguments& sweep_arguments = std::get<SweepArguments>(parsed);
    switch (sweep_arguments.mode) {
        case SweepArguments::Mode::kHelp:
            std::fputs(UsageText().c_str(), stdout);
            return kExitDone;
        case SweepArguments::Mode::kVersion:
            std::puts("stowfold-sweep " STOWFOLD_VERSION);
            return kExitDone;
        case SweepArguments::Mode::kRun:
        case SweepArguments::Mode::kDryRun:
        case SweepArguments::Mode::kUndo:
        case SweepArguments::Mode::kListExceptions:
            break;
    }
    // The platform is made only once the command line is known to need it, so help and version
    // work without it.
    Platform platform = MakeHostPlatform();
    return RunSweepCommand(sweep_arguments, platform, stdout, stderr);
}
