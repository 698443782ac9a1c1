#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/journal_store.h"
#include "platform/posix/system_calls.h"

namespace stowfold::posix {

// The journals of a POSIX host, in $XDG_STATE_HOME/stowfold (an absolute
// XDG_STATE_HOME only), else ~/.local/state/stowfold; the folder is found
// afresh for every operation, so that a change of the variables takes
// effect at once. The journal folder is made private to the user.
class PosixJournalStore final : public JournalStore {
  public:
    // Follows the program's rule for names: resolved without regard to case
    // below the first folder that exists as written, then made absolute
    // with links followed (realpath).
    std::optional<std::string> ResolveFolder(const std::string& folder) override;
    std::string PathOf(const std::string& name) override;
    std::unique_ptr<SequentialFile> OpenJournal(const std::string& name) override;
    std::unique_ptr<WritableFile> CreateJournal(const std::string& name) override;
    std::unique_ptr<WritableFile> AppendToJournal(const std::string& name) override;

  private:
    // Shared with the writers, which sync, rename and remove through it.
    std::shared_ptr<SystemCalls> calls_ = std::make_shared<SystemCalls>();
};

}  // namespace stowfold::posix
