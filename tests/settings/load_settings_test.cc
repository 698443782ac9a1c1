/*
 * Checks LoadSettings against a real store: the seven values are seeded, one of them changed or
 * left out, and the loaded record is compared field by field. One index runs through StoredField,
 * Field and kSavedValueNames: 0 to 4 are the booleans, 5 is the folder and 6 the exception text.
 * Since kStored differs from the defaults in every field, a field that still holds its default
 * shows that the load ended before reaching it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/errors.h"
#include "settings/settings.h"
#include "tests/settings/faulty_store.h"
#include "tests/support/scoped_user_store.h"

namespace stowfold {
namespace {

using testing::DwordBytes;
using testing::DwordValue;
using testing::FaultyStoreFactory;
using testing::kSavedValueNames;
using testing::ScopedUserStore;
using testing::StoredValue;
using testing::StringValue;

// A stored record unlike the defaults in every field.
const Settings kStored = {{false, true, false, true, false}, "d:\\Games\\UT", "a/b"};

// Field `index` of kStored as the store holds it.
StoredValue StoredField(int index) {
    if (index < 5) return DwordValue(kSavedValueNames[index], kStored.copy[index] ? 1 : 0);
    return StringValue(kSavedValueNames[index],
                       index == 5 ? kStored.ut_dir : kStored.exceptions_str);
}

// Seeds all seven values of kStored, with the one named `name` replaced by
// `replacement` (or left out when there is none).
void SeedAllBut(ScopedUserStore& store, const std::string& name,
                const std::optional<StoredValue>& replacement) {
    // An empty `name` matches none of the seven, so passing "" seeds kStored whole.
    for (int i = 0; i < 7; ++i) {
        if (name != kSavedValueNames[i]) {
            store.Seed(StoredField(i));
        } else if (replacement) {
            store.Seed(*replacement);
        }
    }
}

// Field `index` of the record, as text, for comparing field by field.
std::string Field(const Settings& settings, int index) {
    if (index < 5) return settings.copy[index] ? "true" : "false";
    return index == 5 ? settings.ut_dir : settings.exceptions_str;
}

class LoadSettingsTest : public ::testing::Test {
  protected:
    ScopedUserStore store_;
    Settings settings_;
    SettingsFlags flags_;
};

TEST_F(LoadSettingsTest, NoKeyKeepsTheDefaultsAndMarksTheSettingsMissing) {
    LoadSettings(store_.factory(), settings_, flags_);
    EXPECT_TRUE(flags_.settings_missing);
    // The record went into the load holding these same defaults, so equal fields mean that a
    // missing key leaves the record alone.
    const Settings defaults;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Field(settings_, i), Field(defaults, i)) << i;
    EXPECT_EQ(settings_.ut_dir, "c:\\UTDir");
    EXPECT_FALSE(store_.KeyExists()) << "loading must not create the key";
}

TEST_F(LoadSettingsTest, ReadsAllSevenValues) {
    SeedAllBut(store_, "", std::nullopt);
    LoadSettings(store_.factory(), settings_, flags_);
    EXPECT_FALSE(flags_.settings_missing);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Field(settings_, i), Field(kStored, i)) << kSavedValueNames[i];
}

TEST_F(LoadSettingsTest, AnyNonZeroDwordIsTrue) {
    // 0x100 and 0x80000000 have a zero low byte, so they would come out false if the value were
    // cut to one byte before the test.
    const std::pair<std::uint32_t, bool> cases[] = {
        {0, false}, {1, true}, {2, true}, {0x100, true}, {0x80000000u, true}};
    for (const auto& [stored, loaded] : cases) {
        SeedAllBut(store_, "CopySounds", DwordValue("CopySounds", stored));
        Settings settings;
        LoadSettings(store_.factory(), settings, flags_);
        // CopySounds is the third value in load order, hence index 2.
        EXPECT_EQ(settings.copy[2], loaded) << stored;
    }
}

TEST_F(LoadSettingsTest, TextValuesAreReadUpToTheFirstZeroByteAndNeverExpanded) {
    // The explicit lengths keep the zero bytes that a plain literal would lose: "ab\0cd\0" is
    // stored as six bytes and loads as "ab". A value of no bytes at all is also accepted, as empty
    // text.
    const std::pair<StoredValue, std::string> cases[] = {
        {{"UTDir", kTypeString, std::string("c:\\UT\0", 6)}, "c:\\UT"},
        {{"UTDir", kTypeExpandString, std::string("%SystemDrive%\\UT\0", 17)}, "%SystemDrive%\\UT"},
        {{"UTDir", kTypeString, std::string("ab\0cd\0", 6)}, "ab"},
        {{"UTDir", kTypeString, std::string("\0", 1)}, ""},
        {{"UTDir", kTypeString, ""}, ""},
        {{"UTDir", kTypeString, std::string("\xe9t\xe9\0", 4)}, "\xe9t\xe9"},
    };
    for (const auto& [value, text] : cases) {
        SeedAllBut(store_, "UTDir", value);
        Settings settings;
        LoadSettings(store_.factory(), settings, flags_);
        EXPECT_EQ(settings.ut_dir, text);
        // ExceptionsStr is read after UTDir, so its stored value shows that the load went on past
        // each of these texts.
        EXPECT_EQ(settings.exceptions_str, kStored.exceptions_str);
    }
}

TEST_F(LoadSettingsTest, MissingTextValuesReadAsEmpty) {
    // Only the booleans are seeded. A missing text becomes empty, replacing even the default
    // folder, and is no error, while a missing boolean such as CopyMusic ends the load.
    for (int i = 0; i < 5; ++i) store_.Seed(StoredField(i));
    LoadSettings(store_.factory(), settings_, flags_);
    EXPECT_EQ(settings_.ut_dir, "");
    EXPECT_EQ(settings_.exceptions_str, "");
    EXPECT_FALSE(flags_.settings_missing);
}

// A switch of our own beside the seven: any trouble with it reads as off.
TEST_F(LoadSettingsTest, CheckPackagesIsOnOnlyAsADwordOtherThanZero) {
    // The type must be a dword, but its length may fall short: the single byte 01 still counts as
    // on, while eight bytes under the same type read as off.
    const std::pair<std::optional<StoredValue>, bool> cases[] = {
        {std::nullopt, false},
        {DwordValue("CheckPackages", 0), false},
        {DwordValue("CheckPackages", 1), true},
        {DwordValue("CheckPackages", 0x100), true},
        {StoredValue{"CheckPackages", kTypeDword, "\x01"}, true},
        {StoredValue{"CheckPackages", kTypeDword, DwordBytes(1) + DwordBytes(1)}, false},
        {StringValue("CheckPackages", "1"), false},
        {StoredValue{"CheckPackages", kTypeBinary, DwordBytes(1)}, false},
    };
    for (const auto& [value, on] : cases) {
        SCOPED_TRACE(value ? ::testing::PrintToString(*value) : "missing");
        // A new store for each case, so that a CheckPackages value from an earlier case cannot
        // turn up in one that needs it missing or different.
        ScopedUserStore store;
        SeedAllBut(store, "", std::nullopt);
        if (value) store.Seed(*value);
        Settings settings;
        SettingsFlags flags;
        LoadSettings(store.factory(), settings, flags);
        EXPECT_EQ(settings.check_packages, on);
        // The seven fields must load in full even where CheckPackages is malformed, because its
        // troubles raise no error.
        for (int i = 0; i < 7; ++i) EXPECT_EQ(Field(settings, i), Field(kStored, i)) << i;
    }
}

struct BadValueCase {
    std::string name;
    std::optional<StoredValue> value;  // none: the value is missing
    std::string message;
    int fields_read;  // how many fields, in load order, took stored values
};

TEST_F(LoadSettingsTest, AValueThatCannotBeReadEndsTheLoadAfterTheFieldsBeforeIt) {
    // For a boolean the size is judged before the type: four binary bytes under CopySystem give
    // the type message, eight under CopyTextures give the failure to get data.
    const BadValueCase cases[] = {
        {"CopyMusic", std::nullopt, "Failed to get data for 'CopyMusic'", 1},
        {"CopyMaps", StringValue("CopyMaps", "a"), "Invalid data type for 'CopyMaps'", 0},
        {"CopyMaps", StringValue("CopyMaps", "abc"), "Invalid data type for 'CopyMaps'", 0},
        {"CopyMaps", StringValue("CopyMaps", "true"), "Failed to get data for 'CopyMaps'", 0},
        {"CopySystem", StoredValue{"CopySystem", kTypeBinary, DwordBytes(1)},
         "Invalid data type for 'CopySystem'", 3},
        {"CopyTextures", StoredValue{"CopyTextures", kTypeBinary, DwordBytes(1) + DwordBytes(1)},
         "Failed to get data for 'CopyTextures'", 4},
        {"UTDir", DwordValue("UTDir", 1), "Invalid data type for 'UTDir'", 5},
        {"ExceptionsStr", StoredValue{"ExceptionsStr", kTypeBinary, "a/b"},
         "Invalid data type for 'ExceptionsStr'", 6},
    };
    for (const BadValueCase& c : cases) {
        SCOPED_TRACE(c.message);
        ScopedUserStore store;
        SeedAllBut(store, c.name, c.value);
        // No failure is armed here; the wrapper only counts the stores still alive after the
        // throw.
        FaultyStoreFactory counted(store.factory());
        Settings settings;
        SettingsFlags flags;
        try {
            LoadSettings(counted, settings, flags);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        const Settings defaults;
        for (int i = 0; i < 7; ++i) {
            // For CopySystem fields_read is 3, so fields 0 to 2 must hold stored values and 3 to 6
            // the defaults. The load fills the record as it goes and does not roll back.
            EXPECT_EQ(Field(settings, i), Field(i < c.fields_read ? kStored : defaults, i))
                << kSavedValueNames[i];
        }
        // The key was there, so a failed load must not be taken for a first start, which would
        // make later saves write everything.
        EXPECT_FALSE(flags.settings_missing);
        EXPECT_EQ(counted.stores_alive(), 0) << "the store object must be released";
    }
}

}  // namespace
}  // namespace stowfold
