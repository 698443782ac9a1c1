/*
 * Wraps each store the real factory makes, so that a test can count its writes and break them. The
 * counters and the armed failures belong to the factory, not to the wrapper, so they run on from
 * one store to the next, and the factory must outlive the stores it made.
 */
#include "tests/settings/faulty_store.h"

#include <cstdlib>

#include "platform/settings_store_wrapper.h"

namespace stowfold::testing {

class FaultyStoreFactory::Store final : public SettingsStoreWrapper {
  public:
    Store(FaultyStoreFactory& owner, std::unique_ptr<SettingsStore> real)
        : SettingsStoreWrapper(std::move(real)), owner_(owner) {
        ++owner_.stores_alive_;
    }
    ~Store() override { --owner_.stores_alive_; }

    bool OpenKey(const std::string& path, bool create) override {
        if (owner_.refuse_open_) return false;
        return SettingsStoreWrapper::OpenKey(path, create);
    }
    bool SetValue(const std::string& name, ValueType type, const unsigned char* data,
                  std::uint32_t size) override {
        owner_.set_names_.push_back(name);
        // The count rises before the comparisons, so the first write is number 1 and the initial 0
        // in exit_at_ and fail_set_at_ matches no call.
        ++owner_.set_calls_;
        if (owner_.set_calls_ == owner_.exit_at_) std::_Exit(0);
        if (owner_.set_calls_ == owner_.fail_set_at_) return false;
        return SettingsStoreWrapper::SetValue(name, type, data, size);
    }

  private:
    FaultyStoreFactory& owner_;
};

std::unique_ptr<SettingsStore> FaultyStoreFactory::Create() {
    ++stores_made_;
    return std::make_unique<Store>(*this, real_.Create());
}

}  // namespace stowfold::testing
