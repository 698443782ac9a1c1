#pragma once

namespace stowfold {

// Exit statuses of stowfold-sweep. A run and a dry run end with one of the
// first four; --undo with 0 (undone), 1 (some packages not restored), 2
// (nothing to undo), kExitJournalDamaged, or kExitError.
inline constexpr int kExitDone = 0;            // the run ended with the information box
inline constexpr int kExitDoneWithErrors = 1;  // the warning box: some moves failed
inline constexpr int kExitNotStarted = 2;      // the error box: a folder or the index is missing
inline constexpr int kExitError = 3;           // an error ended the load or the run
inline constexpr int kExitJournalDamaged = 3;  // --undo: the journal is damaged, nothing changed
inline constexpr int kExitUsage = 64;          // the command line was not understood

}  // namespace stowfold
