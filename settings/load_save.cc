/*
 * Copies the program's choices from the settings key into memory and back. A load that finds no
 * key sets a flag, and a later save then writes the full set even with the save box off. Each step
 * opens the key through a StoreKey of its own, which closes it when the step ends or throws.
 */
#include <string>
#include <vector>

#include "core/game_folder.h"
#include "core/package_kind.h"
#include "settings/settings.h"
#include "settings/store_key.h"

namespace stowfold {
namespace {

constexpr const char* kUtDirValue = "UTDir";
constexpr const char* kExceptionsValue = "ExceptionsStr";
constexpr const char* kCheckPackagesValue = "CheckPackages";

std::string SettingName(PackageKind kind) { return std::string(InfoOf(kind).setting); }

// Clears the flag when the save step ends, whichever way it ends.
class ClearOnExit final {
  public:
    explicit ClearOnExit(bool& flag) : flag_(flag) {}
    ~ClearOnExit() { flag_ = false; }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

  private:
    bool& flag_;
};

}  // namespace

void LoadSettings(SettingsStoreFactory& factory, Settings& settings, SettingsFlags& flags) {
    StoreKey key(factory.Create());
    if (!key.OpenKey(kSettingsKeyPath, false)) {
        flags.settings_missing = true;
        return;
    }
    for (PackageKind kind : kAllKinds)
        settings.copy[IndexOf(kind)] = key.ReadBool(SettingName(kind));
    settings.ut_dir = key.ReadString(kUtDirValue);
    settings.exceptions_str = key.ReadString(kExceptionsValue);
    settings.check_packages = key.ReadSwitch(kCheckPackagesValue);
}

void SaveSettings(SettingsStoreFactory& factory, const SaveInputs& inputs, SettingsFlags& flags) {
    const bool write_all = flags.settings_missing || inputs.save_box;
    if (!write_all && !flags.exceptions_changed) return;

    // Stands after the early return, where the flag is already false, and covers a key that does
    // not open as well as a write that throws.
    ClearOnExit clear_exceptions_changed(flags.exceptions_changed);
    StoreKey key(factory.Create());
    if (!key.OpenKey(kSettingsKeyPath, true)) return;
    if (write_all) {
        for (PackageKind kind : kAllKinds)
            key.WriteBool(SettingName(kind), inputs.boxes[IndexOf(kind)]);
        key.WriteString(kUtDirValue, SavedForm(inputs.run_game_folder));
    }
    // Reached for changed exceptions alone too; the kind boxes and the folder then keep their
    // stored values.
    key.WriteString(kExceptionsValue,
                    inputs.exceptions ? JoinExceptions(*inputs.exceptions) : std::string());
    key.WriteBool(kCheckPackagesValue, inputs.check_packages);
    // Called here because the destructor ignores a failed close.
    key.CloseKey();
}

}  // namespace stowfold
