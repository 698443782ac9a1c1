#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "tests/settings/isolated_user_store.h"

namespace stowfold::testing {

// One value under the program's key, as the store holds it.
struct StoredValue {
    std::string name;
    ValueType type = kTypeNone;
    std::string data;
    bool operator==(const StoredValue&) const = default;
};
void PrintTo(const StoredValue& value, std::ostream* out);

StoredValue DwordValue(const std::string& name, std::uint32_t value);
// A REG_SZ: the text and one zero byte.
StoredValue StringValue(const std::string& name, const std::string& text);

// The seven values of a key saved with these choices.
std::vector<StoredValue> StoredValues(bool copy, const std::string& ut_dir,
                                      const std::string& exceptions_str);

// The host's real settings store, emptied for the object's life (a store
// file below a fresh XDG_CONFIG_HOME on POSIX, the program's registry key on
// Windows), written and read through the host's SettingsStore.
class ScopedUserStore {
  public:
    // Replaces whatever the store holds with the program's key and these values.
    void Write(const std::vector<StoredValue>& values);
    // The seven values the program saves, those that exist, in the order of
    // StoredValues.
    std::vector<StoredValue> Read();
    // The environment entries a child process needs to use this store too.
    std::vector<std::string> ChildEnvironment() const;
#ifndef _WIN32
    // Where the POSIX store file is.
    std::filesystem::path StoreFile() const;
#endif

  private:
    IsolatedUserStore store_;
};

}  // namespace stowfold::testing
