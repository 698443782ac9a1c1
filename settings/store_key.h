#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/settings_store.h"

namespace stowfold {

// The program's key below the user's root.
inline constexpr const char* kSettingsKeyPath = "Software\\Stowfold";

// One store object and its open key, for one load or one save. The
// destructor closes the key and releases the store however the step ends.
// Reads, writes and the close raise SettingsError with the value's name in
// the message.
class StoreKey final {
  public:
    explicit StoreKey(std::unique_ptr<SettingsStore> store);
    ~StoreKey();
    StoreKey(const StoreKey&) = delete;
    StoreKey& operator=(const StoreKey&) = delete;

    // Opens `path` (creating it and any key above it when `create`); true iff
    // open. Raises only when the store cannot be understood at all.
    bool OpenKey(const std::string& path, bool create);
    // A REG_DWORD read with room for 4 bytes: true when not 0.
    // "Failed to get data for '<name>'" when the query fails (missing, or
    // longer than 4 bytes); "Invalid data type for '<name>'" for another type.
    bool ReadBool(const std::string& name);
    // True iff the value is a REG_DWORD other than 0, read as ReadBool reads
    // it; false when it is missing, of another type, longer than 4 bytes, or
    // cannot be read. Never raises.
    bool ReadSwitch(const std::string& name);
    // A REG_SZ or REG_EXPAND_SZ (unexpanded) up to its first zero byte; the
    // empty text when the value is missing or empty. "Failed to get data for
    // '<name>'" when the data cannot be read, "Invalid data type for
    // '<name>'" for another type.
    std::string ReadString(const std::string& name);
    // REG_DWORD 1 or 0; "Failed to set data for '<name>'" on failure.
    void WriteBool(const std::string& name, bool value);
    // REG_SZ of the text and one zero byte; "Failed to set data for '<name>'".
    void WriteString(const std::string& name, const std::string& text);
    // Closes the key. A store that keeps its values only once the key closes
    // can fail there: then nothing written since the open was stored, and
    // this raises "Failed to set data for '<name>'" with the first of those
    // values. The destructor closes without raising, for a step that an
    // error has already ended.
    void CloseKey();

  private:
    std::unique_ptr<SettingsStore> store_;
    std::optional<std::string> first_written_;  // since the key opened
};

}  // namespace stowfold
