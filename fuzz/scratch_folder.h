#pragma once

#include <filesystem>

namespace stowfold::fuzz {

// A folder of this process's own for the files of one input after another:
// below /dev/shm when there is one (no disk syncs), else below the system's
// temporary folder. Removed when the process ends normally.
const std::filesystem::path& ScratchRoot();

// Empties the folder, or makes it.
void MakeEmptyFolder(const std::filesystem::path& folder);

// Ends the process with a message when a property does not hold, so that
// libFuzzer keeps the input as a crash.
void Require(bool holds, const char* what);

}  // namespace stowfold::fuzz
