#include <windows.h>

#include <string>
#include <utility>

#include "platform/platform.h"

namespace stowfold {
namespace {

// Names a key below HKEY_CURRENT_USER that then stands in for it, as
// XDG_CONFIG_HOME moves the POSIX store file: the test suites, and the
// programs they start, keep away from the user's own settings with it.
constexpr const char* kRootVariable = "STOWFOLD_REGISTRY_ROOT";

std::string RootFromEnvironment() {
    const DWORD needed = GetEnvironmentVariableA(kRootVariable, nullptr, 0);
    if (needed == 0) return {};
    std::string root(needed, '\0');
    root.resize(GetEnvironmentVariableA(kRootVariable, root.data(), needed));
    return root;
}

// The registry below HKEY_CURRENT_USER, or below its key `root`, one open
// key at a time.
class RegistryStore final : public SettingsStore {
  public:
    explicit RegistryStore(std::string root) : root_(std::move(root)) {}
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;
    ~RegistryStore() override { CloseKey(); }

    bool OpenKey(const std::string& key_path, bool create) override {
        CloseKey();
        const std::string path = root_.empty() ? key_path : root_ + "\\" + key_path;
        LONG result;
        if (create) {
            result =
                RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        } else {
            result = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key_);
        }
        if (result != ERROR_SUCCESS) key_ = nullptr;
        return key_ != nullptr;
    }

    QueryStatus QueryValue(const std::string& name, ValueType* type, unsigned char* data,
                           std::uint32_t* size) override {
        if (key_ == nullptr) return QueryStatus::kFailed;
        DWORD value_type = REG_NONE;
        DWORD value_size = (data != nullptr && size != nullptr) ? *size : 0;
        const LONG result = RegQueryValueExA(key_, name.c_str(), nullptr, &value_type, data,
                                             size != nullptr ? &value_size : nullptr);
        if (type != nullptr) *type = value_type;
        if (size != nullptr) *size = value_size;
        switch (result) {
            case ERROR_SUCCESS:
                return QueryStatus::kOk;
            case ERROR_MORE_DATA:
                return QueryStatus::kMoreData;
            case ERROR_FILE_NOT_FOUND:
                return QueryStatus::kNotFound;
            default:
                return QueryStatus::kFailed;
        }
    }

    bool SetValue(const std::string& name, ValueType type, const unsigned char* data,
                  std::uint32_t size) override {
        if (key_ == nullptr) return false;
        return RegSetValueExA(key_, name.c_str(), 0, type, data, size) == ERROR_SUCCESS;
    }

    // Each value was stored by its RegSetValueExA: nothing is left to fail.
    bool CloseKey() override {
        if (key_ == nullptr) return true;
        RegCloseKey(key_);
        key_ = nullptr;
        return true;
    }

  private:
    std::string root_;
    HKEY key_ = nullptr;
};

// Reads the root afresh for every store object, so that a change of the
// variable takes effect at the next load or save.
class RegistryStoreFactory final : public SettingsStoreFactory {
  public:
    std::unique_ptr<SettingsStore> Create() override {
        return std::make_unique<RegistryStore>(RootFromEnvironment());
    }
};

}  // namespace

std::unique_ptr<SettingsStoreFactory> MakeHostSettingsStore() {
    return std::make_unique<RegistryStoreFactory>();
}

}  // namespace stowfold
