#pragma once

#include <cstdio>

#include "cli/arguments.h"
#include "platform/platform.h"

namespace stowfold {

// Does what the window does, in its order: FormCreate, the folder text, the
// kind boxes, the list edits, the save box, the package check, then the Run
// button (or, for --list-exceptions, prints the loaded list; for --dry-run,
// previews the run; for --undo, takes the last run back). Returns the exit
// status (cli/exit_status.h).
int RunSweepCommand(const SweepArguments& arguments, Platform& platform, std::FILE* out,
                    std::FILE* err);

}  // namespace stowfold
