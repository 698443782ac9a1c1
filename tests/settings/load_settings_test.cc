#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/errors.h"
#include "settings/settings.h"
#include "tests/settings/faulty_store.h"
#include "tests/settings/isolated_user_store.h"

namespace stowfold {
namespace {

using testing::DwordBytes;
using testing::FaultyStoreFactory;
using testing::IsolatedUserStore;
using RawValue = IsolatedUserStore::RawValue;

const char* const kValueNames[] = {"CopyMaps",     "CopyMusic", "CopySounds",   "CopySystem",
                                   "CopyTextures", "UTDir",     "ExceptionsStr"};

// A stored record unlike the defaults in every field.
const Settings kStored = {{false, true, false, true, false}, "d:\\Games\\UT", "a/b"};

RawValue StoredRaw(int index) {
    if (index < 5) return {kTypeDword, DwordBytes(kStored.copy[index] ? 1 : 0)};
    return {kTypeString, (index == 5 ? kStored.ut_dir : kStored.exceptions_str) + '\0'};
}

// Seeds all seven values of kStored, with one of them replaced by `raw`
// (or left out when `raw` is none).
void SeedAllBut(IsolatedUserStore& store, const std::string& name,
                const std::optional<RawValue>& raw) {
    for (int i = 0; i < 7; ++i) {
        if (name == kValueNames[i]) {
            if (raw) store.Seed(name, raw->type, raw->data);
        } else {
            const RawValue value = StoredRaw(i);
            store.Seed(kValueNames[i], value.type, value.data);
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
    IsolatedUserStore store_;
    Settings settings_;
    SettingsFlags flags_;
};

TEST_F(LoadSettingsTest, NoKeyKeepsTheDefaultsAndMarksTheSettingsMissing) {
    LoadSettings(store_.factory(), settings_, flags_);
    EXPECT_TRUE(flags_.settings_missing);
    const Settings defaults;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Field(settings_, i), Field(defaults, i)) << i;
    EXPECT_EQ(settings_.ut_dir, "c:\\UTDir");
    EXPECT_FALSE(store_.KeyExists()) << "loading must not create the key";
}

TEST_F(LoadSettingsTest, ReadsAllSevenValues) {
    SeedAllBut(store_, "", std::nullopt);
    LoadSettings(store_.factory(), settings_, flags_);
    EXPECT_FALSE(flags_.settings_missing);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Field(settings_, i), Field(kStored, i)) << kValueNames[i];
}

TEST_F(LoadSettingsTest, AnyNonZeroDwordIsTrue) {
    const std::pair<std::uint32_t, bool> cases[] = {
        {0, false}, {1, true}, {2, true}, {0x100, true}, {0x80000000u, true}};
    for (const auto& [stored, loaded] : cases) {
        SeedAllBut(store_, "CopySounds", RawValue{kTypeDword, DwordBytes(stored)});
        Settings settings;
        LoadSettings(store_.factory(), settings, flags_);
        EXPECT_EQ(settings.copy[2], loaded) << stored;
    }
}

TEST_F(LoadSettingsTest, TextValuesAreReadUpToTheFirstZeroByteAndNeverExpanded) {
    const std::pair<RawValue, std::string> cases[] = {
        {{kTypeString, std::string("c:\\UT\0", 6)}, "c:\\UT"},
        {{kTypeExpandString, std::string("%SystemDrive%\\UT\0", 17)}, "%SystemDrive%\\UT"},
        {{kTypeString, std::string("ab\0cd\0", 6)}, "ab"},
        {{kTypeString, std::string("\0", 1)}, ""},
        {{kTypeString, ""}, ""},
        {{kTypeString, std::string("\xe9t\xe9\0", 4)}, "\xe9t\xe9"},
    };
    for (const auto& [raw, text] : cases) {
        SeedAllBut(store_, "UTDir", raw);
        Settings settings;
        LoadSettings(store_.factory(), settings, flags_);
        EXPECT_EQ(settings.ut_dir, text);
        EXPECT_EQ(settings.exceptions_str, kStored.exceptions_str);
    }
}

TEST_F(LoadSettingsTest, MissingTextValuesReadAsEmpty) {
    for (int i = 0; i < 5; ++i) {
        const RawValue value = StoredRaw(i);
        store_.Seed(kValueNames[i], value.type, value.data);
    }
    LoadSettings(store_.factory(), settings_, flags_);
    EXPECT_EQ(settings_.ut_dir, "");
    EXPECT_EQ(settings_.exceptions_str, "");
    EXPECT_FALSE(flags_.settings_missing);
}

struct BadValueCase {
    std::string name;
    std::optional<RawValue> raw;  // none: the value is missing
    std::string message;
    int fields_read;  // how many fields, in load order, took stored values
};

TEST_F(LoadSettingsTest, AValueThatCannotBeReadEndsTheLoadAfterTheFieldsBeforeIt) {
    const BadValueCase cases[] = {
        {"CopyMusic", std::nullopt, "Failed to get data for 'CopyMusic'", 1},
        {"CopyMaps", RawValue{kTypeString, std::string("a\0", 2)},
         "Invalid data type for 'CopyMaps'", 0},
        {"CopyMaps", RawValue{kTypeString, std::string("abc\0", 4)},
         "Invalid data type for 'CopyMaps'", 0},
        {"CopyMaps", RawValue{kTypeString, std::string("true\0", 5)},
         "Failed to get data for 'CopyMaps'", 0},
        {"CopySystem", RawValue{kTypeBinary, DwordBytes(1)}, "Invalid data type for 'CopySystem'",
         3},
        {"CopyTextures", RawValue{kTypeBinary, DwordBytes(1) + DwordBytes(1)},
         "Failed to get data for 'CopyTextures'", 4},
        {"UTDir", RawValue{kTypeDword, DwordBytes(1)}, "Invalid data type for 'UTDir'", 5},
        {"ExceptionsStr", RawValue{kTypeBinary, "a/b"}, "Invalid data type for 'ExceptionsStr'", 6},
    };
    for (const BadValueCase& c : cases) {
        SCOPED_TRACE(c.message);
        IsolatedUserStore store;
        SeedAllBut(store, c.name, c.raw);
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
            EXPECT_EQ(Field(settings, i), Field(i < c.fields_read ? kStored : defaults, i))
                << kValueNames[i];
        }
        EXPECT_FALSE(flags.settings_missing);
        EXPECT_EQ(counted.stores_alive(), 0) << "the store object must be released";
    }
}

}  // namespace
}  // namespace stowfold
