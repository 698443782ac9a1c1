#pragma once

#include <string>

namespace stowfold::bench {

// The floor's work plus the least that a sweep with an undo journal must do
// besides, by a bare loop: one listing of the Cache folder (names are found
// without regard to case from it), the size of every package it moves (read
// by `threads` threads, none: by the loop itself), a journal of the moves
// and the index's bytes written to `state_folder` and synced with its folder
// before the first rename, the Cache folder synced once the index is
// replaced, and a digest line appended to the journal and synced. No
// parsing beyond the floor's, no lookups, no plan: what is left of a run's
// time beyond this is the program's own.
void JournalFloorSweep(const std::string& root, const std::string& state_folder,
                       unsigned threads);

}  // namespace stowfold::bench
