// The Win32 store below the key that STOWFOLD_REGISTRY_ROOT names: the test
// suites, and the programs they start, never meet the user's own settings.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/exception_list.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "tests/support/scoped_user_store.h"

namespace stowfold {
namespace {

using testing::ScopedUserStore;

// When the key was last written, or none when it does not exist.
std::optional<FILETIME> LastWriteOf(const std::string& key_path) {
    HKEY key = nullptr;
    // Opening never creates the key, so asking for its time cannot itself bring it into being. Any
    // failure to open counts as none, not only a missing key.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Zeroed first, so that a failed query leaves a fixed value rather than stack garbage to
    // compare.
    FILETIME written{};
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, &written);
    RegCloseKey(key);
    return written;
}

bool SameTime(const std::optional<FILETIME>& a, const std::optional<FILETIME>& b) {
    // Two absent keys are the same; a key present on one side only means it was created or removed
    // in between.
    if (!a || !b) return a.has_value() == b.has_value();
    return CompareFileTime(&*a, &*b) == 0;
}

TEST(RegistryRootTest, ASaveGoesBelowTheRootAndLeavesTheUsersKeyAlone) {
    // Read before the save, as the baseline for the last check.
    const std::optional<FILETIME> users_key_before = LastWriteOf("Software\\Stowfold");
    ScopedUserStore store;
    const std::string variable = store.ChildEnvironment().at(0);
    // Fatal on failure, because the root is cut out of this entry just below:
    // "STOWFOLD_REGISTRY_ROOT=A\B" would give "A\B".
    ASSERT_EQ(variable.rfind("STOWFOLD_REGISTRY_ROOT=", 0), 0u) << variable;
    const std::string root = variable.substr(variable.find('=') + 1);

    const std::unique_ptr<Locale> locale = MakeHostLocale();
    const ExceptionList exceptions(*locale);
    SaveInputs inputs;
    inputs.save_box = true;
    inputs.run_game_folder = "c:\\UnrealTournament\\";
    inputs.exceptions = &exceptions;
    SettingsFlags flags;
    SaveSettings(*MakeHostSettingsStore(), inputs, flags);

    // The size goes in as the buffer's capacity in bytes; a value of another type than REG_SZ
    // makes the read fail.
    char saved[64] = {};
    DWORD size = sizeof saved;
    EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, (root + "\\Software\\Stowfold").c_str(), "UTDir",
                           RRF_RT_REG_SZ, nullptr, saved, &size),
              ERROR_SUCCESS);
    // The folder went in with a trailing backslash and is stored without it.
    EXPECT_STREQ(saved, "c:\\UnrealTournament");
    EXPECT_TRUE(SameTime(LastWriteOf("Software\\Stowfold"), users_key_before))
        << "the user's own key was written";
}

}  // namespace
}  // namespace stowfold
