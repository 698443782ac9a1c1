#pragma once

#include <cstdio>

#include "cli/arguments.h"
#include "platform/platform.h"

namespace stowfold {

// Exit statuses of stowfold-sweep.
inline constexpr int kExitDone = 0;
inline constexpr int kExitDoneWithErrors = 1;
inline constexpr int kExitNotStarted = 2;
inline constexpr int kExitError = 3;
inline constexpr int kExitUsage = 64;

// Does what the window does, in its order: FormCreate, the folder text, the
// kind boxes, the list edits, the save box, then the Run button (or, for
// --list-exceptions, prints the loaded list; for --dry-run, previews the
// run; for --undo, takes the last run back). Returns the exit status.
int RunSweepCommand(const SweepArguments& arguments, Platform& platform, std::FILE* out,
                    std::FILE* err);

}  // namespace stowfold
