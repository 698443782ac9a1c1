/*
 * Checks which values SaveSettings writes, in what order, and what it leaves alone, by seeding old
 * values, saving and reading the store back. kOldValues and kNewValues differ at every index, so a
 * value read back shows whether the save reached it. A FaultyStoreFactory stands between the save
 * and the store where a test counts stores, records the order of writes or injects a failure. The
 * flags carry state between calls: settings_missing or the save box asks for all values,
 * exceptions_changed alone for the list.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/exception_list.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "tests/settings/faulty_store.h"
#include "tests/support/scoped_user_store.h"

namespace stowfold {
namespace {

using testing::DwordValue;
using testing::FaultyStoreFactory;
using testing::kSavedValueNames;
using testing::ScopedUserStore;
using testing::StoredValue;
using testing::StringValue;
using Names = std::vector<std::string>;

// A vector, so that it compares directly with set_names(). kOldValues and kNewValues read it
// during their own initialization, so it must stay defined above them.
const Names kValueNames(std::begin(kSavedValueNames), std::end(kSavedValueNames));
const KindSelection kBoxes = {true, false, true, false, true};

// The seven values with these booleans and texts, in save order.
std::vector<StoredValue> ValuesOf(const std::array<std::uint32_t, 5>& booleans,
                                  const std::string& ut_dir, const std::string& exceptions_str) {
    std::vector<StoredValue> values;
    for (std::size_t i = 0; i < booleans.size(); ++i) {
        values.push_back(DwordValue(kValueNames[i], booleans[i]));
    }
    values.push_back(StringValue("UTDir", ut_dir));
    values.push_back(StringValue("ExceptionsStr", exceptions_str));
    return values;
}

// What the store holds before a save: a 2 in every boolean, so that a
// written one shows as 1 or 0.
const std::vector<StoredValue> kOldValues = ValuesOf({2, 2, 2, 2, 2}, "old:", "old");
// What a save of kBoxes, "c:\UnrealTournament\" and the names {"b", "a"} writes.
const std::vector<StoredValue> kNewValues =
    ValuesOf({1, 0, 1, 0, 1}, "c:\\UnrealTournament", "a/b");

void SeedOldValues(ScopedUserStore& store) {
    for (const StoredValue& value : kOldValues) store.Seed(value);
    // CheckPackages is not one of the seven and is seeded apart, again with a 2 that no save
    // writes.
    store.Seed(DwordValue("CheckPackages", 2));
}

class SaveSettingsTest : public ::testing::Test {
  protected:
    // Inserted out of order: the expected text "a/b" shows that the list's own order is saved, not
    // the order of insertion.
    SaveSettingsTest() { Fill({"b", "a"}); }

    void Fill(const Names& names) {
        // The old list is destroyed here, so a SaveInputs made before a call to Fill holds a
        // dangling pointer until its `exceptions` is set again.
        list_ = std::make_unique<ExceptionList>(*locale_);
        for (const std::string& name : names) list_->Insert(name);
    }

    SaveInputs Inputs(bool save_box) const {
        SaveInputs inputs;
        inputs.boxes = kBoxes;
        inputs.save_box = save_box;
        inputs.run_game_folder = "c:\\UnrealTournament\\";
        inputs.exceptions = list_.get();
        inputs.check_packages = true;
        return inputs;
    }

    // Declared above list_, so that it is destroyed after the list built from it.
    std::unique_ptr<Locale> locale_ = MakeHostLocale();
    std::unique_ptr<ExceptionList> list_;
};

struct SaveRow {
    bool settings_missing;
    bool save_box;
    bool exceptions_changed;
};

TEST_F(SaveSettingsTest, TheFlagsAndTheSaveBoxChooseWhatIsWritten) {
    // The three bits run through all eight combinations: 5 is settings missing, box off, list
    // changed.
    for (int bits = 0; bits < 8; ++bits) {
        const SaveRow row = {(bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0};
        SCOPED_TRACE(::testing::Message()
                     << "missing " << row.settings_missing << ", box " << row.save_box
                     << ", changed " << row.exceptions_changed);
        ScopedUserStore store;
        SeedOldValues(store);
        FaultyStoreFactory counted(store.factory());
        SettingsFlags flags{row.settings_missing, row.exceptions_changed};

        SaveSettings(counted, Inputs(row.save_box), flags);

        const bool write_all = row.settings_missing || row.save_box;
        const bool runs = write_all || row.exceptions_changed;
        // With nothing to save, the factory is not even asked for a store.
        EXPECT_EQ(counted.stores_made(), runs ? 1 : 0);
        EXPECT_EQ(counted.stores_alive(), 0);
        Names written = write_all ? kValueNames : runs ? Names{"ExceptionsStr"} : Names{};
        // CheckPackages goes last in every save that runs, even in one that otherwise writes only
        // the list.
        if (runs) written.push_back("CheckPackages");
        EXPECT_EQ(counted.set_names(), written);
        for (std::size_t i = 0; i < kValueNames.size(); ++i) {
            const bool written = write_all || (runs && kValueNames[i] == "ExceptionsStr");
            EXPECT_EQ(store.Read(kValueNames[i]), written ? kNewValues[i] : kOldValues[i])
                << kValueNames[i];
        }
        // The seeded 2 remains only where no save ran.
        EXPECT_EQ(store.Read("CheckPackages"), DwordValue("CheckPackages", runs ? 1 : 2));
        // A save does not reset settings_missing, even after it has written all the values.
        EXPECT_EQ(flags.settings_missing, row.settings_missing);
        EXPECT_EQ(flags.exceptions_changed, runs ? false : row.exceptions_changed);
    }
}

TEST_F(SaveSettingsTest, TheFolderIsSavedWithoutTheRunFormsLastCharacter) {
    // One character is dropped whatever it is: the backslash of "d:\Games\UT\", but the T of
    // "c:\UT". Empty text stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"c:\\UnrealTournament\\", "c:\\UnrealTournament"},
        {"d:\\Games\\UT\\", "d:\\Games\\UT"},
        {"c:\\UT", "c:\\U"},
        {"\\", ""},
        {"", ""},
    };
    ScopedUserStore store;
    for (const auto& [run_form, saved] : cases) {
        SaveInputs inputs = Inputs(true);
        inputs.run_game_folder = run_form;
        SettingsFlags flags;
        SaveSettings(store.factory(), inputs, flags);
        EXPECT_EQ(store.Read("UTDir"), StringValue("UTDir", saved)) << run_form;
    }
}

TEST_F(SaveSettingsTest, FirstStartWithoutAStoreWritesEverythingAtEverySave) {
    ScopedUserStore store;
    Settings loaded;
    SettingsFlags flags;
    LoadSettings(store.factory(), loaded, flags);
    ASSERT_TRUE(flags.settings_missing);

    // The box is off, so settings_missing alone makes this save write everything.
    SaveSettings(store.factory(), Inputs(false), flags);
    ASSERT_TRUE(store.KeyExists());
    for (std::size_t i = 0; i < kValueNames.size(); ++i) {
        EXPECT_EQ(store.Read(kValueNames[i]), kNewValues[i]) << kValueNames[i];
    }
    EXPECT_TRUE(flags.settings_missing) << "stays set until the program ends";

    // The inputs change but neither the box nor exceptions_changed is set for them; they reach the
    // store only because settings_missing is still true.
    SaveInputs later = Inputs(false);
    later.boxes = {false, false, false, false, false};
    later.run_game_folder = "e:\\UT\\";
    Fill({});
    // Fill replaced the list that `later` pointed to, so the pointer is taken again.
    later.exceptions = list_.get();
    SaveSettings(store.factory(), later, flags);
    EXPECT_EQ(store.Read("CopyMaps"), DwordValue("CopyMaps", 0));
    EXPECT_EQ(store.Read("UTDir"), StringValue("UTDir", "e:\\UT"));
    EXPECT_EQ(store.Read("ExceptionsStr"), StringValue("ExceptionsStr", ""))
        << "an empty list is a present, empty text";

    // The next start finds the key, and an unchanged run saves nothing.
    SettingsFlags next_start;
    Settings next;
    LoadSettings(store.factory(), next, next_start);
    EXPECT_FALSE(next_start.settings_missing);
    EXPECT_EQ(next.ut_dir, "e:\\UT");
    FaultyStoreFactory counted(store.factory());
    // The same inputs again, but the flags now come from a load that found the key, so no store is
    // made.
    SaveSettings(counted, later, next_start);
    EXPECT_EQ(counted.stores_made(), 0);
}

TEST_F(SaveSettingsTest, LoadedNonZeroBooleansAreWrittenBackAsOne) {
    ScopedUserStore store;
    SeedOldValues(store);
    Settings loaded;
    SettingsFlags flags;
    LoadSettings(store.factory(), loaded, flags);
    SaveInputs inputs = Inputs(true);
    // Each boolean is stored as 2, loads as true and is written as 1, so the original number does
    // not survive a load and a save.
    inputs.boxes = loaded.copy;
    SaveSettings(store.factory(), inputs, flags);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(store.Read(kValueNames[i]), DwordValue(kValueNames[i], 1));
    }
}

TEST_F(SaveSettingsTest, CheckPackagesIsSavedAsADwordAndLoadedBack) {
    ScopedUserStore store;
    // The third round changes a stored 0 back to 1, so an existing value is overwritten in both
    // directions.
    for (const bool on : {true, false, true}) {
        SaveInputs inputs = Inputs(true);
        inputs.check_packages = on;
        SettingsFlags flags;
        SaveSettings(store.factory(), inputs, flags);
        EXPECT_EQ(store.Read("CheckPackages"), DwordValue("CheckPackages", on ? 1 : 0));
        Settings loaded;
        LoadSettings(store.factory(), loaded, flags);
        EXPECT_EQ(loaded.check_packages, on);
    }
}

TEST_F(SaveSettingsTest, ListsComeBackFromTheStoreAsTheSplitGivesThem) {
    // The second item is the text expected in the store. An empty list and a list holding just the
    // empty name both give empty text, and {"b", "", "a"} gives "/a/b" because the empty name
    // comes first in the list's order.
    const std::pair<Names, std::string> cases[] = {
        {{}, ""},
        {{""}, ""},
        {{"b", "", "a"}, "/a/b"},
        {{"dir/name.u"}, "dir/name.u"},
        {{"Foo.u", "foo.u"}, "Foo.u/foo.u"},
    };
    ScopedUserStore store;
    for (const auto& [names, text] : cases) {
        Fill(names);
        SettingsFlags flags;
        SaveSettings(store.factory(), Inputs(true), flags);
        EXPECT_EQ(store.Read("ExceptionsStr"), StringValue("ExceptionsStr", text));
        Settings loaded;
        LoadSettings(store.factory(), loaded, flags);
        // Compared through the split and not with `names`, because the text cannot keep every
        // list: "dir/name.u" comes back as two names.
        EXPECT_EQ(SplitExceptions(loaded.exceptions_str), SplitExceptions(text));
    }
}

TEST_F(SaveSettingsTest, AFailedWriteKeepsTheValuesBeforeItAndNamesTheValue) {
    for (std::size_t failing = 0; failing < kValueNames.size(); ++failing) {
        SCOPED_TRACE(kValueNames[failing]);
        ScopedUserStore store;
        SeedOldValues(store);
        FaultyStoreFactory faulty(store.factory());
        // FailSetValue counts from 1, so index 0 arms the first write. The seeding went to the
        // store directly and is not in this wrapper's count.
        faulty.FailSetValue(static_cast<int>(failing) + 1);
        SettingsFlags flags{false, true};
        try {
            SaveSettings(faulty, Inputs(true), flags);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Failed to set data for '" + kValueNames[failing] + "'");
        }
        // The refused write is recorded too: when index 2 fails, three names have been passed.
        EXPECT_EQ(faulty.set_names().size(), failing + 1) << "nothing is written after the failure";
        for (std::size_t i = 0; i < kValueNames.size(); ++i) {
            // Writes are not undone: when index 2 fails, values 0 and 1 are new and 2 to 6 are
            // still old.
            EXPECT_EQ(store.Read(kValueNames[i]), i < failing ? kNewValues[i] : kOldValues[i])
                << kValueNames[i];
        }
        // Cleared although the save failed, so this change to the list will not by itself cause
        // another save.
        EXPECT_FALSE(flags.exceptions_changed);
        EXPECT_EQ(faulty.stores_alive(), 0);
    }
}

TEST_F(SaveSettingsTest, AKeyThatCannotBeOpenedIsNoErrorAndStillClearsTheFlag) {
    ScopedUserStore store;
    SeedOldValues(store);
    FaultyStoreFactory refusing(store.factory());
    refusing.RefuseOpen();
    // All the reasons to save are present, so the untouched values below are due to the refused
    // open alone.
    SettingsFlags flags{true, true};
    SaveSettings(refusing, Inputs(true), flags);
    EXPECT_TRUE(refusing.set_names().empty());
    for (std::size_t i = 0; i < kValueNames.size(); ++i) {
        EXPECT_EQ(store.Read(kValueNames[i]), kOldValues[i]) << kValueNames[i];
    }
    EXPECT_FALSE(flags.exceptions_changed);
    // Still set, so a later save in the same run tries to write everything again.
    EXPECT_TRUE(flags.settings_missing);
    EXPECT_EQ(refusing.stores_alive(), 0);
}

}  // namespace
}  // namespace stowfold
