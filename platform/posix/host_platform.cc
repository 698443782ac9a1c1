#include <memory>

#include "platform/platform.h"
#include "platform/posix/cp1252_locale.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_journal_store.h"
#include "platform/posix/reg_file_store.h"

namespace stowfold {
namespace posix {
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
}  // namespace posix

std::unique_ptr<FileSystem> MakeHostFileSystem() {
    return std::make_unique<posix::PosixFileSystem>();
}

std::unique_ptr<Locale> MakeHostLocale() { return std::make_unique<posix::Cp1252Locale>(); }

std::unique_ptr<SettingsStoreFactory> MakeHostSettingsStore() {
    return std::make_unique<posix::HostSettingsStoreFactory>();
}

std::unique_ptr<JournalStore> MakeHostJournalStore() {
    return std::make_unique<posix::PosixJournalStore>();
}

}  // namespace stowfold
