#pragma once

#include <string>

#include "platform/posix/part_copies.h"
#include "platform/posix/system_calls.h"

namespace stowfold::posix {

// Moves the host file `from` to the host path `to` without ever replacing
// an existing `to`: renameat2(RENAME_NOREPLACE); where the file system lacks
// it, link then unlink; across file systems, a copy to a temporary name in
// the target folder (a part-copy: PartCopies, which first takes away those
// that killed moves left in that folder) that is synced and linked into
// place before the source is removed. At every moment the file is in at
// least one of the places; a failure leaves both places as they were. True
// iff the file was moved.
//
// An end given in a held folder is moved there, by its name in the folder,
// even if the folder has been renamed meanwhile; when an end is missing
// there (its folder was removed, or replaced by another of its path), the
// move is tried again by the whole paths.
bool MoveNoReplace(SystemCalls& calls, PartCopies& part_copies, const FileAt& from,
                   const FileAt& to);

}  // namespace stowfold::posix
