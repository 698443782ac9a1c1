#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace stowfold {

// Value types, numbered as the registry numbers them.
using ValueType = std::uint32_t;
inline constexpr ValueType kTypeNone = 0;
inline constexpr ValueType kTypeString = 1;        // REG_SZ
inline constexpr ValueType kTypeExpandString = 2;  // REG_EXPAND_SZ
inline constexpr ValueType kTypeBinary = 3;        // REG_BINARY
inline constexpr ValueType kTypeDword = 4;         // REG_DWORD, little-endian

enum class QueryStatus {
    kOk,        // the type, size and (when asked for) data were given
    kMoreData,  // the data did not fit: `size` now holds what it needs
    kNotFound,  // no value of that name
    kFailed,    // any other failure
};

// The per-user store of typed values, one key open at a time, behaving like
// RegOpenKeyExA / RegCreateKeyExA / RegQueryValueExA / RegSetValueExA /
// RegCloseKey below HKEY_CURRENT_USER. One object serves one load or one
// save; the destructor closes any open key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Opens a key below the user's root, asking for full access; `path`
    // uses "\" ("Software\\Stowfold"). With `create`, the key and any missing
    // key above it are created. True iff the key is open. Raises
    // SettingsError only when the store itself cannot be understood (a store
    // file that does not parse), naming the file and the line.
    virtual bool OpenKey(const std::string& path, bool create) = 0;
    // Like RegQueryValueExA on the open key. `type` and `data` may be null.
    // On entry `*size` is the room in `data` (ignored when `data` is null);
    // on return it is the size of the value's data.
    virtual QueryStatus QueryValue(const std::string& name, ValueType* type, unsigned char* data,
                                   std::uint32_t* size) = 0;
    // Like RegSetValueExA on the open key: stores `size` bytes of `data`
    // under `type`. True iff stored.
    virtual bool SetValue(const std::string& name, ValueType type, const unsigned char* data,
                          std::uint32_t size) = 0;
    // Closes the open key, if one is open. Does not force data to disk.
    // False iff values that SetValue took since the key opened could not be
    // stored after all (a store that writes them when the key closes); the
    // store then holds what it held before the key opened.
    virtual bool CloseKey() = 0;
};

// Makes one store object for each load or save.
class SettingsStoreFactory {
public:
    virtual ~SettingsStoreFactory() = default;
    virtual std::unique_ptr<SettingsStore> Create() = 0;
};

}  // namespace stowfold
