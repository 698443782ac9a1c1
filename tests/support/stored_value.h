#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace stowfold::testing {

// The program's key below the user's root, and the seven values it saves,
// in the order a save writes them.
inline constexpr const char* kProgramKey = "Software\\Stowfold";
inline constexpr const char* kSavedValueNames[] = {
    "CopyMaps", "CopyMusic", "CopySounds", "CopySystem", "CopyTextures", "UTDir", "ExceptionsStr"};

// One value under the program's key, as the store holds it: its type and
// its data byte for byte.
struct StoredValue {
    std::string name;
    ValueType type = kTypeNone;
    std::string data;
    bool operator==(const StoredValue&) const = default;
};
void PrintTo(const StoredValue& value, std::ostream* out);

// A REG_DWORD's four bytes, little-endian.
std::string DwordBytes(std::uint32_t value);
StoredValue DwordValue(const std::string& name, std::uint32_t value);
// A REG_SZ: the text and one zero byte.
StoredValue StringValue(const std::string& name, const std::string& text);

// The seven values of a key saved with these choices.
std::vector<StoredValue> StoredValues(bool copy, const std::string& ut_dir,
                                      const std::string& exceptions_str);

}  // namespace stowfold::testing
