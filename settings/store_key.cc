/*
 * Reads and writes typed values through a SettingsStore and turns failed calls and wrong types
 * into SettingsError, while ReadSwitch answers false instead. OpenKey must succeed before values
 * are read or written. The first value written since then is remembered, so that a store which
 * fails only on closing can still be reported with a name.
 */
#include "settings/store_key.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace stowfold {
namespace {

[[noreturn]] void FailGet(const std::string& name) {
    throw SettingsError("Failed to get data for '" + name + "'");
}

[[noreturn]] void FailType(const std::string& name) {
    throw SettingsError("Invalid data type for '" + name + "'");
}

[[noreturn]] void FailSet(const std::string& name) {
    throw SettingsError("Failed to set data for '" + name + "'");
}

}  // namespace

StoreKey::StoreKey(std::unique_ptr<SettingsStore> store) : store_(std::move(store)) {}

StoreKey::~StoreKey() {
    if (store_) store_->CloseKey();
}

bool StoreKey::OpenKey(const std::string& path, bool create) {
    first_written_.reset();
    return store_->OpenKey(path, create);
}

bool StoreKey::ReadBool(const std::string& name) {
    unsigned char data[4] = {0, 0, 0, 0};
    // Goes in as the room in `data` and comes back as the value's length; a value that does not
    // fit fails the query.
    std::uint32_t size = sizeof data;
    ValueType type = kTypeNone;
    if (store_->QueryValue(name, &type, data, &size) != QueryStatus::kOk) FailGet(name);
    if (type != kTypeDword) FailType(name);
    // Bytes 0, 1, 0, 0 hold 256, so testing data[0] alone would miss it.
    return data[0] != 0 || data[1] != 0 || data[2] != 0 || data[3] != 0;
}

bool StoreKey::ReadSwitch(const std::string& name) {
    unsigned char data[4] = {0, 0, 0, 0};
    std::uint32_t size = sizeof data;
    ValueType type = kTypeNone;
    if (store_->QueryValue(name, &type, data, &size) != QueryStatus::kOk) return false;
    if (type != kTypeDword) return false;
    return data[0] != 0 || data[1] != 0 || data[2] != 0 || data[3] != 0;
}

std::string StoreKey::ReadString(const std::string& name) {
    ValueType type = kTypeNone;
    std::uint32_t size = 0;
    // With null data this call asks only for the type and length. An empty value returns here,
    // before its type is checked.
    if (store_->QueryValue(name, &type, nullptr, &size) != QueryStatus::kOk || size == 0) {
        return {};
    }
    std::vector<unsigned char> data(size);
    if (store_->QueryValue(name, &type, data.data(), &size) != QueryStatus::kOk) FailGet(name);
    if (type != kTypeString && type != kTypeExpandString) FailType(name);
    std::string text(data.begin(), data.begin() + size);
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

void StoreKey::WriteBool(const std::string& name, bool value) {
    // A REG_DWORD holds its lowest byte first, so 1 is stored as 1, 0, 0, 0.
    const unsigned char data[4] = {static_cast<unsigned char>(value ? 1 : 0), 0, 0, 0};
    if (!store_->SetValue(name, kTypeDword, data, sizeof data)) FailSet(name);
    if (!first_written_) first_written_ = name;
}

void StoreKey::WriteString(const std::string& name, const std::string& text) {
    // The text's own bytes and the zero after them, as c_str() holds them.
    const auto* data = reinterpret_cast<const unsigned char*>(text.c_str());
    if (!store_->SetValue(name, kTypeString, data, static_cast<std::uint32_t>(text.size() + 1))) {
        FailSet(name);
    }
    if (!first_written_) first_written_ = name;
}

void StoreKey::CloseKey() {
    // Emptied before the close, so a second CloseKey() does not raise for the same values.
    const std::optional<std::string> written = std::exchange(first_written_, std::nullopt);
    if (!store_->CloseKey() && written) FailSet(*written);
}

}  // namespace stowfold
