#pragma once

#include <string>
#include <unordered_set>

#include "platform/posix/posix_io.h"

namespace stowfold::posix {

// The temporary files that a move across file systems copies into, beside
// the target. Each is held under an exclusive flock for as long as the move
// that made it lives, and the kernel lets go of the lock when the process
// dies, however it dies: a part-copy whose lock can be taken was left by a
// killed move, and only such a one is ever removed.
class PartCopies final {
  public:
    // Makes a new part-copy in `folder`, locked, and gives its host path in
    // `name`; invalid, with nothing left behind, when none could be made.
    static UniqueFd Make(const std::string& folder, std::string& name);

    // The first time a copy goes into `folder` (until Forget()): removes
    // the part-copies there that no living move holds. Part-copies are not
    // in the case-blind listings (no package has such a name), so none is
    // told of the removal.
    void RemoveLeftOnce(const std::string& folder);
    void Forget() { swept_.clear(); }

  private:
    std::unordered_set<std::string> swept_;
};

}  // namespace stowfold::posix
