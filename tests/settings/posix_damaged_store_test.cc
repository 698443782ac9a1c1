/*
 * Runs loads and saves against a store file that cannot be parsed, and a save where no store can
 * be created. A load reports the file and the line, a save reports the first value it was to
 * write, and a store that cannot be created is passed over in silence. The file's bytes are
 * compared afterwards, since a failed save must not change them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/exception_list.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "tests/support/scoped_user_store.h"
#include "tests/support/temp_dir.h"

namespace stowfold {
namespace {

using testing::ReadFileBytes;
using testing::ScopedUserStore;
using testing::WriteFileBytes;

// A store file whose line 4 is no value line.
const std::string kDamaged =
    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Stowfold]\r\n\"CopyMaps\"=dword:zz\r\n";

class DamagedStoreTest : public ::testing::Test {
  protected:
    DamagedStoreTest() : file_(store_.StoreFile()) { WriteFileBytes(file_, kDamaged); }

    std::string SaveError(bool save_box, SettingsFlags& flags) {
        SaveInputs inputs;
        inputs.save_box = save_box;
        inputs.run_game_folder = "c:\\UT\\";
        inputs.exceptions = &list_;
        try {
            SaveSettings(store_.factory(), inputs, flags);
        } catch (const SettingsError& error) {
            return error.what();
        }
        return "no error";
    }

    // The order of these members matters: the constructor takes file_ from store_, and list_ is
    // built from *locale_.
    ScopedUserStore store_;
    std::filesystem::path file_;
    std::unique_ptr<Locale> locale_ = MakeHostLocale();
    ExceptionList list_{*locale_};
};

TEST_F(DamagedStoreTest, LoadingReportsTheFileAndTheLine) {
    Settings settings;
    SettingsFlags flags;
    try {
        LoadSettings(store_.factory(), settings, flags);
        ADD_FAILURE() << "no error";
    } catch (const SettingsError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Settings file " + file_.string() + " is damaged at line 4");
    }
    EXPECT_FALSE(flags.settings_missing);
    // The damage is found before any field is filled, so the folder keeps its default.
    EXPECT_EQ(settings.ut_dir, "c:\\UTDir");
}

TEST_F(DamagedStoreTest, SavingFailsByValueNameAndLeavesTheFileAsItWas) {
    SettingsFlags flags{false, true};
    EXPECT_EQ(SaveError(true, flags), "Failed to set data for 'CopyMaps'");
    EXPECT_FALSE(flags.exceptions_changed);
    // The failed save cleared the flag. Without setting it again, the next save, with the box off,
    // would have nothing to write and so could not fail.
    flags.exceptions_changed = true;
    EXPECT_EQ(SaveError(false, flags), "Failed to set data for 'ExceptionsStr'");
    EXPECT_EQ(ReadFileBytes(file_), kDamaged);
}

TEST(UncreatableStoreTest, SavingWhereNoStoreCanBeMadeIsSilent) {
    ScopedUserStore store;
    // The config folder is a file, so no store folder can be made below it.
    const auto config_home = store.StoreFile().parent_path().parent_path();
    const auto blocker = config_home / "not-a-folder";
    WriteFileBytes(blocker, "x");
    ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    auto locale = MakeHostLocale();
    ExceptionList list(*locale);
    SaveInputs inputs;
    inputs.save_box = true;
    inputs.exceptions = &list;
    // Both flags and the save box ask for a save, so the silence does not come from having nothing
    // to write.
    SettingsFlags flags{true, true};
    EXPECT_NO_THROW(SaveSettings(store.factory(), inputs, flags));
    EXPECT_FALSE(flags.exceptions_changed);
    EXPECT_EQ(ReadFileBytes(blocker), "x");
}

}  // namespace
}  // namespace stowfold
