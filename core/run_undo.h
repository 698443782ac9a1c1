#pragma once

#include <string>

#include "core/run_sweep.h"
#include "platform/file_system.h"
#include "platform/journal_store.h"

namespace stowfold {

// How an undo ended; each has its outcome box (see RunUndo).
enum class UndoOutcome {
    kUndone,           // information "Last run undone"
    kSomeNotRestored,  // warning "Undo done. Some packages not restored. See Log"
    kNothingToUndo,    // information "Nothing to undo"
    kJournalDamaged,   // error "Undo journal damaged. Nothing was changed."
};

// Takes back the last run on the game folder of `folder_text` (the folder
// text of a run), by its journal, reconciling each listed move with the
// disk so that it is right after a finished run and after one killed at any
// moment:
//  - the package is at its destination, of its size, and the cache has
//    nothing under its key: moved back without replacing anything, logged
//    "<label><name> - restored";
//  - it is in the cache and not at its destination: nothing to do, no line;
//  - anything else: left as it is, logged "<label><name> - not restored
//    (<reason>)".
// A cached copy of an installed package that the run deleted is made again
// as a copy of the installed file while that has the GUID and size it had
// ("- restored"; otherwise "- not restored (installed copy changed)"); one
// still in the cache was never deleted: nothing to do, no line.
// Then the index: when cache.ini is the file the run wrote (its digest) and
// every package is back, the old bytes are put back whole; when it is still
// the old index, it is left alone; otherwise the line of each package now in
// the cache is appended unless cache.ini holds it already. The journal is
// then marked done. The log is framed like a run's, the outcome goes to
// operations.show_message (operations.save_settings is not called), and a
// journal that cannot be parsed is never acted on. Raises IoError when the
// journal, the index or its replacement cannot be read or written.
UndoOutcome RunUndo(FileSystem& file_system, JournalStore& journals, const std::string& folder_text,
                    const SweepOperations& operations);

}  // namespace stowfold
