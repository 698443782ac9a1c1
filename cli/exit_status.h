#pragma once

namespace stowfold {

// Exit statuses of stowfold-sweep.
inline constexpr int kExitDone = 0;            // the run ended with the information box
inline constexpr int kExitDoneWithErrors = 1;  // the warning box: some moves failed
inline constexpr int kExitNotStarted = 2;      // the error box: a folder or the index is missing
inline constexpr int kExitError = 3;           // an error ended the load or the run
inline constexpr int kExitUsage = 64;          // the command line was not understood

}  // namespace stowfold
