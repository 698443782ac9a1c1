/*
 * Builds, as raw bytes, the values that tests write to the settings store or expect in it, and
 * prints them in hex so that a failed comparison shows each byte.
 */
#include "tests/support/stored_value.h"

#include <iomanip>

namespace stowfold::testing {

void PrintTo(const StoredValue& value, std::ostream* out) {
    *out << value.name << " type " << value.type << " data";
    // As unsigned char a byte such as 0xE9 prints as e9; a negative char would print as ffffffe9.
    for (unsigned char byte : value.data) {
        *out << ' ' << std::hex << std::setw(2) << std::setfill('0') << int{byte} << std::dec;
    }
}

std::string DwordBytes(std::uint32_t value) {
    std::string bytes;
    // The low byte goes first whatever the host's byte order: 258 gives 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
    return bytes;
}

StoredValue DwordValue(const std::string& name, std::uint32_t value) {
    return {name, kTypeDword, DwordBytes(value)};
}

StoredValue StringValue(const std::string& name, const std::string& text) {
    return {name, kTypeString, text + '\0'};
}

std::vector<StoredValue> StoredValues(bool copy, const std::string& ut_dir,
                                      const std::string& exceptions_str) {
    std::vector<StoredValue> values;
    // The indexes rely on the order of kSavedValueNames: five numbers, then two strings.
    for (int i = 0; i < 5; ++i) values.push_back(DwordValue(kSavedValueNames[i], copy ? 1 : 0));
    values.push_back(StringValue(kSavedValueNames[5], ut_dir));
    values.push_back(StringValue(kSavedValueNames[6], exceptions_str));
    return values;
}

}  // namespace stowfold::testing
