#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/settings_store.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {

// The host's real settings store, emptied for one test: on POSIX a store
// file below a fresh XDG_CONFIG_HOME, on Windows the program's registry key
// deleted before and after. Gives raw access to the values for seeding and
// for checking what a save wrote.
class IsolatedUserStore {
  public:
    IsolatedUserStore();
    ~IsolatedUserStore();
    IsolatedUserStore(const IsolatedUserStore&) = delete;
    IsolatedUserStore& operator=(const IsolatedUserStore&) = delete;

    SettingsStoreFactory& factory() { return *factory_; }
    // Where the store file is (POSIX only).
    const TempDir& config_home() const { return config_home_; }

    struct RawValue {
        ValueType type;
        std::string data;
        bool operator==(const RawValue&) const = default;
    };
    // Writes one value under the program's key, creating the key.
    void Seed(const std::string& name, ValueType type, const std::string& data);
    void SeedDword(const std::string& name, std::uint32_t value);
    void SeedString(const std::string& name, const std::string& text);  // adds the zero byte
    // The value as stored, or none when it or the key is missing.
    std::optional<RawValue> Read(const std::string& name);
    bool KeyExists();

  private:
    TempDir config_home_;
    std::optional<std::string> saved_config_home_;
    std::unique_ptr<SettingsStoreFactory> factory_;
};

std::string DwordBytes(std::uint32_t value);

}  // namespace stowfold::testing
