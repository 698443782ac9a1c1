/*
 * Builds settings in the byte form the store keeps, and writes and reads them in the host's own
 * user store. Write clears the store before seeding it, so nothing from an earlier test survives.
 * Read asks for a fixed set of names, so a value under another name does not appear in its result.
 */
#include "tests/ui/stored_values.h"

#include <iomanip>

#include "settings/store_key.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace stowfold::testing {
namespace {

// Read returns values in this order, which must stay that of StoredValues for whole lists to
// compare equal.
const char* const kSavedNames[] = {"CopyMaps",     "CopyMusic", "CopySounds",   "CopySystem",
                                   "CopyTextures", "UTDir",     "ExceptionsStr"};

}  // namespace

// GoogleTest finds this overload by argument lookup and uses it to print a value in failure
// messages.
void PrintTo(const StoredValue& value, std::ostream* out) {
    *out << value.name << " type " << value.type << " data";
    // Going through unsigned char keeps high bytes from being sign-extended: 0xff prints as ff,
    // not ffffffff. The width is set for each byte because it holds for one output only.
    for (unsigned char byte : value.data) {
        *out << ' ' << std::hex << std::setw(2) << std::setfill('0') << int{byte} << std::dec;
    }
}

StoredValue DwordValue(const std::string& name, std::uint32_t value) {
    return {name, kTypeDword, DwordBytes(value)};
}

StoredValue StringValue(const std::string& name, const std::string& text) {
    // Adding the character '\0' appends a real byte, so "A.u" is stored as four bytes. The literal
    // "\0" would append nothing.
    return {name, kTypeString, text + '\0'};
}

std::vector<StoredValue> StoredValues(bool copy, const std::string& ut_dir,
                                      const std::string& exceptions_str) {
    std::vector<StoredValue> values;
    for (const char* name : {"CopyMaps", "CopyMusic", "CopySounds", "CopySystem", "CopyTextures"}) {
        values.push_back(DwordValue(name, copy ? 1 : 0));
    }
    values.push_back(StringValue("UTDir", ut_dir));
    values.push_back(StringValue("ExceptionsStr", exceptions_str));
    return values;
}

void ScopedUserStore::Write(const std::vector<StoredValue>& values) {
#ifdef _WIN32
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKeyPath);
#else
    // A file that is not there is no error here: remove then just returns false.
    std::filesystem::remove(StoreFile());
#endif
    for (const StoredValue& value : values) store_.Seed(value.name, value.type, value.data);
}

std::vector<StoredValue> ScopedUserStore::Read() {
    std::vector<StoredValue> values;
    for (const char* name : kSavedNames) {
        // A missing value is skipped without a placeholder, so the result can be shorter than the
        // list of names.
        if (const auto raw = store_.Read(name)) values.push_back({name, raw->type, raw->data});
    }
    return values;
}

std::vector<std::string> ScopedUserStore::ChildEnvironment() const {
#ifdef _WIN32
    // A child in the same Wine prefix or Windows session sees the same key.
    return {};
#else
    // With the same config home, the child finds the same store file as this process.
    return {"XDG_CONFIG_HOME=" + store_.config_home().path().string()};
#endif
}

#ifndef _WIN32
std::filesystem::path ScopedUserStore::StoreFile() const {
    return store_.config_home().path() / "stowfold" / "user.reg";
}
#endif

}  // namespace stowfold::testing
