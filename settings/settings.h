#pragma once

#include <string>
#include <vector>

#include "core/exception_list.h"
#include "core/package_kind.h"
#include "platform/settings_store.h"

namespace stowfold {

// The stored choices, carried from the store to the controls at start.
struct Settings {
    KindSelection copy{true, true, true, true, true};  // CopyMaps ... CopyTextures
    std::string ut_dir = "c:\\UTDir";                  // UTDir, saved form
    std::string exceptions_str;                        // ExceptionsStr, encoded
    bool check_packages = false;                       // CheckPackages
};

// Both live as long as the program and start false; the window's form holds
// them, and sets exceptions_changed whenever its exception list changes.
struct SettingsFlags {
    bool settings_missing = false;    // SettingsMissing
    bool exceptions_changed = false;  // ExceptionsChanged
};

// What a save step reads, at the moment it runs.
struct SaveInputs {
    KindSelection boxes{};                      // ChkBoxMaps ... ChkBoxTextures, checked states
    bool save_box = false;                      // ChkBoxSaveSettings
    std::string run_game_folder;                // the run form G
    const ExceptionList* exceptions = nullptr;  // in list order
    bool check_packages = false;                // the run's package check
};

// Joins names with "/" between them; splits a stored text back into names
// (a leading "/" or "//" gives an empty name, a trailing "/" none).
std::string JoinExceptions(const std::vector<std::string>& names);
std::string JoinExceptions(const ExceptionList& list);
std::vector<std::string> SplitExceptions(const std::string& text);

// Fills `settings` from the store, value by value; sets
// flags.settings_missing when the key does not open. Raises SettingsError
// after some fields may have been filled. CheckPackages, read last, is on
// when it is a REG_DWORD other than 0, and off however else it is stored.
void LoadSettings(SettingsStoreFactory& factory, Settings& settings, SettingsFlags& flags);

// The save step: writes what the flags and the save box say, and
// CheckPackages whenever it opens the key, then clears
// flags.exceptions_changed however it ends. Raises SettingsError on a failed write.
void SaveSettings(SettingsStoreFactory& factory, const SaveInputs& inputs, SettingsFlags& flags);

}  // namespace stowfold
