#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "tests/support/journal_folder.h"
#include "tests/support/stored_value.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {

// The host's real settings store, one of the test's own for the object's
// life: on POSIX a store file below a fresh XDG_CONFIG_HOME, on Windows the
// registry below a fresh key (STOWFOLD_REGISTRY_ROOT), never the user's own
// HKEY_CURRENT_USER\Software\Stowfold. The undo journals that runs keep go
// to a folder of the test's own as well (ScopedJournalFolder). This process,
// and the children it starts with ChildEnvironment(), use both. One at a
// time in a process.
class ScopedUserStore {
  public:
    ScopedUserStore();
    ~ScopedUserStore();
    ScopedUserStore(const ScopedUserStore&) = delete;
    ScopedUserStore& operator=(const ScopedUserStore&) = delete;

    // The host's store, as the program makes it.
    SettingsStoreFactory& factory() { return *factory_; }
    // The environment entries a child process needs to use this store, and
    // this journal folder, too.
    std::vector<std::string> ChildEnvironment() const;
    // Where the runs' journals are.
    std::filesystem::path journals() const { return journal_folder_.journals(); }

    // Writes one value under the program's key, creating the key.
    void Seed(const StoredValue& value);
    // Replaces whatever the store holds with the program's key and these values.
    void Write(const std::vector<StoredValue>& values);
    // The value as stored, or none when it or the key is missing.
    std::optional<StoredValue> Read(const std::string& name);
    // The seven values the program saves, those that exist, in save order.
    std::vector<StoredValue> Read();
    bool KeyExists();
#ifndef _WIN32
    // Where the store file is.
    std::filesystem::path StoreFile() const;
#endif

  private:
#ifdef _WIN32
    std::string root_;  // the key below HKEY_CURRENT_USER that stands in for it
#else
    TempDir config_home_;
#endif
    std::optional<std::string> saved_variable_;  // its value before, if it had one
    std::unique_ptr<SettingsStoreFactory> factory_;
    ScopedJournalFolder journal_folder_;
};

}  // namespace stowfold::testing
