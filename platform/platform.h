#pragma once

#include <memory>

#include "platform/file_system.h"
#include "platform/journal_store.h"
#include "platform/locale.h"
#include "platform/settings_store.h"

namespace stowfold {

// The services of one host, made once at start-up and passed down.
struct Platform {
    std::unique_ptr<FileSystem> file_system;
    std::unique_ptr<Locale> locale;
    std::unique_ptr<SettingsStoreFactory> settings;
    std::unique_ptr<JournalStore> journals;
};

// Made by the platform layer that is built in (platform/posix or platform/win32).
std::unique_ptr<FileSystem> MakeHostFileSystem();
std::unique_ptr<Locale> MakeHostLocale();
std::unique_ptr<SettingsStoreFactory> MakeHostSettingsStore();
std::unique_ptr<JournalStore> MakeHostJournalStore();

inline Platform MakeHostPlatform() {
    return Platform{MakeHostFileSystem(), MakeHostLocale(), MakeHostSettingsStore(),
                    MakeHostJournalStore()};
}

}  // namespace stowfold
