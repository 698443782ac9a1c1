/*
 * Gives a test the host's settings store in an emptied place, and puts the environment back
 * afterwards. Each seed or read makes a store of its own from the factory and opens the key at
 * kSettingsKeyPath, so it works on the same key as the code under test.
 */
#include "tests/settings/isolated_user_store.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/platform.h"
#include "settings/store_key.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace stowfold::testing {
namespace {

#ifdef _WIN32
void DeleteProgramKey() { RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKeyPath); }
#endif

}  // namespace

IsolatedUserStore::IsolatedUserStore() {
#ifdef _WIN32
    DeleteProgramKey();
#else
    // Copied at once, because setenv can invalidate the pointer from getenv. An unset variable
    // leaves the optional empty, which is how the destructor tells it from one set to empty text.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_config_home_ = old;
    ::setenv("XDG_CONFIG_HOME", config_home_.path().c_str(), 1);
#endif
    factory_ = MakeHostSettingsStore();
}

IsolatedUserStore::~IsolatedUserStore() {
#ifdef _WIN32
    DeleteProgramKey();
#else
    if (saved_config_home_) {
        ::setenv("XDG_CONFIG_HOME", saved_config_home_->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
#endif
}

void IsolatedUserStore::Seed(const std::string& name, ValueType type, const std::string& data) {
    auto store = factory_->Create();
    if (!store->OpenKey(kSettingsKeyPath, true)) throw std::runtime_error("cannot open the key");
    const bool stored =
        store->SetValue(name, type, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<std::uint32_t>(data.size()));
    // Closed before the result is checked, so that a refused write does not throw with the key
    // still open.
    store->CloseKey();
    if (!stored) throw std::runtime_error("cannot seed " + name);
}

void IsolatedUserStore::SeedDword(const std::string& name, std::uint32_t value) {
    Seed(name, kTypeDword, DwordBytes(value));
}

void IsolatedUserStore::SeedString(const std::string& name, const std::string& text) {
    Seed(name, kTypeString, text + '\0');
}

std::optional<IsolatedUserStore::RawValue> IsolatedUserStore::Read(const std::string& name) {
    auto store = factory_->Create();
    if (!store->OpenKey(kSettingsKeyPath, false)) return std::nullopt;
    ValueType type = kTypeNone;
    std::uint32_t size = 0;
    std::optional<RawValue> value;
    // The first query passes no buffer and only learns the size; the second fills a buffer of that
    // size.
    if (store->QueryValue(name, &type, nullptr, &size) == QueryStatus::kOk) {
        std::vector<unsigned char> data(size);
        if (store->QueryValue(name, &type, data.data(), &size) == QueryStatus::kOk) {
            value = RawValue{type, std::string(data.begin(), data.begin() + size)};
        }
    }
    store->CloseKey();
    return value;
}

bool IsolatedUserStore::KeyExists() {
    auto store = factory_->Create();
    const bool opened = store->OpenKey(kSettingsKeyPath, false);
    store->CloseKey();
    return opened;
}

std::string DwordBytes(std::uint32_t value) {
    std::string bytes;
    // Lowest byte first, whatever the host's own order: 0x100 gives the bytes 00 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
    return bytes;
}

}  // namespace stowfold::testing
