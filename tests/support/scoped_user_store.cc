/*
 * Directs the host's settings store to a place of the test's own through an environment variable,
 * and reads and writes values there through the program's own store interface. The constructor
 * saves the variable, changes it and only then makes the factory; the destructor puts it back.
 * Seed, Read and KeyExists each create a store from that factory and close its key again, so no
 * key stays open between calls. The variable is shared by the whole process, which is why two of
 * these objects must not overlap.
 */
#include "tests/support/scoped_user_store.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>

#include <random>
#endif

namespace stowfold::testing {
namespace {

#ifdef _WIN32
// The Win32 store takes its keys below this key of HKEY_CURRENT_USER when set.
constexpr const char* kVariable = "STOWFOLD_REGISTRY_ROOT";
// How the keys of all test stores begin, so that a stray one is easy to
// find. Each is a key of its own directly below Software: a parent that
// they shared would be deleted by one test while another's run creates its
// key below it, and that run's values would be lost.
constexpr const char* kTestsKeyPrefix = "Software\\StowfoldTest-";

std::optional<std::string> Variable() {
    // Asked with no buffer, the call returns the size with the terminating null, and 0 for a
    // missing variable. The second call returns the length without the null, so for "abc" needed
    // is 4 and the resize cuts the text to 3.
    const DWORD needed = GetEnvironmentVariableA(kVariable, nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::string value(needed, '\0');
    value.resize(GetEnvironmentVariableA(kVariable, value.data(), needed));
    return value;
}

void SetVariable(const std::optional<std::string>& value) {
    SetEnvironmentVariableA(kVariable, value ? value->c_str() : nullptr);
}
#else
constexpr const char* kVariable = "XDG_CONFIG_HOME";

std::optional<std::string> Variable() {
    const char* value = std::getenv(kVariable);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void SetVariable(const std::optional<std::string>& value) {
    if (value) {
        ::setenv(kVariable, value->c_str(), 1);
    } else {
        ::unsetenv(kVariable);
    }
}
#endif

}  // namespace

// The initializer reads the old value before the body overwrites the variable.
ScopedUserStore::ScopedUserStore() : saved_variable_(Variable()) {
#ifdef _WIN32
    std::random_device entropy;
    // The random number and the process id together keep test runs that go on at the same time
    // from sharing a key.
    root_ = std::string(kTestsKeyPrefix) + std::to_string(entropy()) + "-" +
            std::to_string(GetCurrentProcessId());
    SetVariable(root_);
#else
    SetVariable(config_home_.path().string());
#endif
    // Made after the variable is set, so the test's place is in force whether the variable is read
    // here or when a store is created.
    factory_ = MakeHostSettingsStore();
}

ScopedUserStore::~ScopedUserStore() {
    // Runs before the members are destroyed, so the variable no longer names the temporary folder
    // when that folder is removed.
    SetVariable(saved_variable_);
#ifdef _WIN32
    RegDeleteTreeA(HKEY_CURRENT_USER, root_.c_str());
#endif
}

std::vector<std::string> ScopedUserStore::ChildEnvironment() const {
#ifdef _WIN32
    return {std::string(kVariable) + "=" + root_, journal_folder_.ChildEnvironment()};
#else
    return {std::string(kVariable) + "=" + config_home_.path().string(),
            journal_folder_.ChildEnvironment()};
#endif
}

void ScopedUserStore::Seed(const StoredValue& value) {
    auto store = factory_->Create();
    if (!store->OpenKey(kProgramKey, true)) throw std::runtime_error("cannot open the key");
    const bool stored = store->SetValue(value.name, value.type,
                                        reinterpret_cast<const unsigned char*>(value.data.data()),
                                        static_cast<std::uint32_t>(value.data.size()));
    // Closed before either result is checked, so a failed SetValue does not leave the key open. A
    // failed close counts as a failed seed.
    const bool closed = store->CloseKey();
    if (!stored || !closed) throw std::runtime_error("cannot seed " + value.name);
}

void ScopedUserStore::Write(const std::vector<StoredValue>& values) {
#ifdef _WIN32
    RegDeleteTreeA(HKEY_CURRENT_USER, (root_ + "\\" + kProgramKey).c_str());
#else
    // Removing a file that does not exist is no error, so this also works on a store never written
    // to. With an empty list nothing is added back afterwards.
    std::filesystem::remove(StoreFile());
#endif
    for (const StoredValue& value : values) Seed(value);
}

std::optional<StoredValue> ScopedUserStore::Read(const std::string& name) {
    auto store = factory_->Create();
    if (!store->OpenKey(kProgramKey, false)) return std::nullopt;
    ValueType type = kTypeNone;
    std::uint32_t size = 0;
    std::optional<StoredValue> value;
    // The first query passes no buffer and only learns the size; the second fetches the bytes into
    // a buffer of that size. If either one fails, value stays empty, and the key is still closed
    // below.
    if (store->QueryValue(name, &type, nullptr, &size) == QueryStatus::kOk) {
        std::string data(size, '\0');
        if (store->QueryValue(name, &type, reinterpret_cast<unsigned char*>(data.data()), &size) ==
            QueryStatus::kOk) {
            // Trims the buffer to the size the second query reported.
            data.resize(size);
            value = StoredValue{name, type, data};
        }
    }
    store->CloseKey();
    return value;
}

std::vector<StoredValue> ScopedUserStore::Read() {
    std::vector<StoredValue> values;
    for (const char* name : kSavedValueNames) {
        // Missing values are skipped, so the result can be shorter than kSavedValueNames but keeps
        // its order.
        if (std::optional<StoredValue> value = Read(name)) values.push_back(*value);
    }
    return values;
}

bool ScopedUserStore::KeyExists() {
    auto store = factory_->Create();
    // Passing false keeps the check from creating the very key it looks for.
    const bool opened = store->OpenKey(kProgramKey, false);
    store->CloseKey();
    return opened;
}

#ifndef _WIN32
// Write deletes the file at this path, so it has to match where the host's store keeps its data
// below XDG_CONFIG_HOME.
std::filesystem::path ScopedUserStore::StoreFile() const {
    return config_home_.path() / "stowfold" / "user.reg";
}
#endif

}  // namespace stowfold::testing
