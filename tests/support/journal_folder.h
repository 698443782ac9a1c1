#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace stowfold::testing {

// Points the host's journal store at a fresh folder for the object's life:
// XDG_STATE_HOME on POSIX, LOCALAPPDATA on Windows. The journals are then in
// journals() ("stowfold" or "Stowfold" below it).
class ScopedJournalFolder {
  public:
    ScopedJournalFolder();
    ~ScopedJournalFolder();
    ScopedJournalFolder(const ScopedJournalFolder&) = delete;
    ScopedJournalFolder& operator=(const ScopedJournalFolder&) = delete;

    std::filesystem::path journals() const;
    // The environment entry a child process needs to use the same folder.
    std::string ChildEnvironment() const;

  private:
    TempDir state_home_;
    std::optional<std::string> saved_;
};

}  // namespace stowfold::testing
