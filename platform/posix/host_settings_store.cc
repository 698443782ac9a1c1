#include <memory>

#include "platform/platform.h"
#include "platform/posix/reg_file_store.h"

namespace stowfold {
namespace {

// Finds the store file afresh for every store object, so that a change of
// XDG_CONFIG_HOME or HOME takes effect at the next load or save.
class HostSettingsStoreFactory final : public SettingsStoreFactory {
  public:
    std::unique_ptr<SettingsStore> Create() override {
        return std::make_unique<RegFileStore>(StoreFilePathFromEnvironment());
    }
};

}  // namespace

std::unique_ptr<SettingsStoreFactory> MakeHostSettingsStore() {
    return std::make_unique<HostSettingsStoreFactory>();
}

}  // namespace stowfold
