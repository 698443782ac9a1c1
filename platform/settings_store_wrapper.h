#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/settings_store.h"

namespace stowfold {

// A SettingsStore that forwards every call to a store it owns, so that a
// wrapper (a test double that injects a failure or moves keys elsewhere)
// overrides only what it changes.
class SettingsStoreWrapper : public SettingsStore {
  public:
    explicit SettingsStoreWrapper(std::unique_ptr<SettingsStore> target)
        : target_(std::move(target)) {}

    SettingsStore& target() const { return *target_; }

    bool OpenKey(const std::string& path, bool create) override {
        return target_->OpenKey(path, create);
    }
    QueryStatus QueryValue(const std::string& name, ValueType* type, unsigned char* data,
                           std::uint32_t* size) override {
        return target_->QueryValue(name, type, data, size);
    }
    bool SetValue(const std::string& name, ValueType type, const unsigned char* data,
                  std::uint32_t size) override {
        return target_->SetValue(name, type, data, size);
    }
    bool CloseKey() override { return target_->CloseKey(); }

  private:
    std::unique_ptr<SettingsStore> target_;
};

}  // namespace stowfold
