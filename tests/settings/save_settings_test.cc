#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/exception_list.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "tests/settings/faulty_store.h"
#include "tests/settings/isolated_user_store.h"

namespace stowfold {
namespace {

using testing::DwordBytes;
using testing::FaultyStoreFactory;
using testing::IsolatedUserStore;
using RawValue = IsolatedUserStore::RawValue;
using Names = std::vector<std::string>;

const Names kValueNames = {"CopyMaps",     "CopyMusic", "CopySounds",   "CopySystem",
                           "CopyTextures", "UTDir",     "ExceptionsStr"};
const KindSelection kBoxes = {true, false, true, false, true};

RawValue Text(const std::string& text) { return {kTypeString, text + '\0'}; }
RawValue Dword(std::uint32_t value) { return {kTypeDword, DwordBytes(value)}; }

// What the store holds before a save: a 2 in every boolean, so that a
// written one shows as 1 or 0.
const std::vector<RawValue> kOldValues = {Dword(2), Dword(2),     Dword(2),   Dword(2),
                                          Dword(2), Text("old:"), Text("old")};
// What a save of kBoxes, "c:\UnrealTournament\" and the names {"b", "a"} writes.
const std::vector<RawValue> kNewValues = {
    Dword(1), Dword(0), Dword(1), Dword(0), Dword(1), Text("c:\\UnrealTournament"), Text("a/b")};

void SeedOldValues(IsolatedUserStore& store) {
    for (std::size_t i = 0; i < kValueNames.size(); ++i) {
        store.Seed(kValueNames[i], kOldValues[i].type, kOldValues[i].data);
    }
}

class SaveSettingsTest : public ::testing::Test {
  protected:
    SaveSettingsTest() { Fill({"b", "a"}); }

    void Fill(const Names& names) {
        list_ = std::make_unique<ExceptionList>(*locale_);
        for (const std::string& name : names) list_->Insert(name);
    }

    SaveInputs Inputs(bool save_box) const {
        SaveInputs inputs;
        inputs.boxes = kBoxes;
        inputs.save_box = save_box;
        inputs.run_game_folder = "c:\\UnrealTournament\\";
        inputs.exceptions = list_.get();
        return inputs;
    }

    std::unique_ptr<Locale> locale_ = MakeHostLocale();
    std::unique_ptr<ExceptionList> list_;
};

struct SaveRow {
    bool settings_missing;
    bool save_box;
    bool exceptions_changed;
};

TEST_F(SaveSettingsTest, TheFlagsAndTheSaveBoxChooseWhatIsWritten) {
    for (int bits = 0; bits < 8; ++bits) {
        const SaveRow row = {(bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0};
        SCOPED_TRACE(::testing::Message()
                     << "missing " << row.settings_missing << ", box " << row.save_box
                     << ", changed " << row.exceptions_changed);
        IsolatedUserStore store;
        SeedOldValues(store);
        FaultyStoreFactory counted(store.factory());
        SettingsFlags flags{row.settings_missing, row.exceptions_changed};

        SaveSettings(counted, Inputs(row.save_box), flags);

        const bool write_all = row.settings_missing || row.save_box;
        const bool runs = write_all || row.exceptions_changed;
        EXPECT_EQ(counted.stores_made(), runs ? 1 : 0);
        EXPECT_EQ(counted.stores_alive(), 0);
        EXPECT_EQ(counted.set_names(), write_all ? kValueNames
                                       : runs    ? Names{"ExceptionsStr"}
                                                 : Names{});
        for (std::size_t i = 0; i < kValueNames.size(); ++i) {
            const bool written = write_all || (runs && kValueNames[i] == "ExceptionsStr");
            EXPECT_EQ(store.Read(kValueNames[i]), written ? kNewValues[i] : kOldValues[i])
                << kValueNames[i];
        }
        EXPECT_EQ(flags.settings_missing, row.settings_missing);
        EXPECT_EQ(flags.exceptions_changed, runs ? false : row.exceptions_changed);
    }
}

TEST_F(SaveSettingsTest, TheFolderIsSavedWithoutTheRunFormsLastCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"c:\\UnrealTournament\\", "c:\\UnrealTournament"},
        {"d:\\Games\\UT\\", "d:\\Games\\UT"},
        {"c:\\UT", "c:\\U"},
        {"\\", ""},
        {"", ""},
    };
    IsolatedUserStore store;
    for (const auto& [run_form, saved] : cases) {
        SaveInputs inputs = Inputs(true);
        inputs.run_game_folder = run_form;
        SettingsFlags flags;
        SaveSettings(store.factory(), inputs, flags);
        EXPECT_EQ(store.Read("UTDir"), Text(saved)) << run_form;
    }
}

TEST_F(SaveSettingsTest, FirstStartWithoutAStoreWritesEverythingAtEverySave) {
    IsolatedUserStore store;
    Settings loaded;
    SettingsFlags flags;
    LoadSettings(store.factory(), loaded, flags);
    ASSERT_TRUE(flags.settings_missing);

    SaveSettings(store.factory(), Inputs(false), flags);
    ASSERT_TRUE(store.KeyExists());
    for (std::size_t i = 0; i < kValueNames.size(); ++i) {
        EXPECT_EQ(store.Read(kValueNames[i]), kNewValues[i]) << kValueNames[i];
    }
    EXPECT_TRUE(flags.settings_missing) << "stays set until the program ends";

    SaveInputs later = Inputs(false);
    later.boxes = {false, false, false, false, false};
    later.run_game_folder = "e:\\UT\\";
    Fill({});
    later.exceptions = list_.get();
    SaveSettings(store.factory(), later, flags);
    EXPECT_EQ(store.Read("CopyMaps"), Dword(0));
    EXPECT_EQ(store.Read("UTDir"), Text("e:\\UT"));
    EXPECT_EQ(store.Read("ExceptionsStr"), Text("")) << "an empty list is a present, empty text";

    // The next start finds the key, and an unchanged run saves nothing.
    SettingsFlags next_start;
    Settings next;
    LoadSettings(store.factory(), next, next_start);
    EXPECT_FALSE(next_start.settings_missing);
    EXPECT_EQ(next.ut_dir, "e:\\UT");
    FaultyStoreFactory counted(store.factory());
    SaveSettings(counted, later, next_start);
    EXPECT_EQ(counted.stores_made(), 0);
}

TEST_F(SaveSettingsTest, LoadedNonZeroBooleansAreWrittenBackAsOne) {
    IsolatedUserStore store;
    SeedOldValues(store);
    Settings loaded;
    SettingsFlags flags;
    LoadSettings(store.factory(), loaded, flags);
    SaveInputs inputs = Inputs(true);
    inputs.boxes = loaded.copy;
    SaveSettings(store.factory(), inputs, flags);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(store.Read(kValueNames[i]), Dword(1));
}

TEST_F(SaveSettingsTest, ListsComeBackFromTheStoreAsTheSplitGivesThem) {
    const std::pair<Names, std::string> cases[] = {
        {{}, ""},
        {{""}, ""},
        {{"b", "", "a"}, "/a/b"},
        {{"dir/name.u"}, "dir/name.u"},
        {{"Foo.u", "foo.u"}, "Foo.u/foo.u"},
    };
    IsolatedUserStore store;
    for (const auto& [names, text] : cases) {
        Fill(names);
        SettingsFlags flags;
        SaveSettings(store.factory(), Inputs(true), flags);
        EXPECT_EQ(store.Read("ExceptionsStr"), Text(text));
        Settings loaded;
        LoadSettings(store.factory(), loaded, flags);
        EXPECT_EQ(SplitExceptions(loaded.exceptions_str), SplitExceptions(text));
    }
}

TEST_F(SaveSettingsTest, AFailedWriteKeepsTheValuesBeforeItAndNamesTheValue) {
    for (std::size_t failing = 0; failing < kValueNames.size(); ++failing) {
        SCOPED_TRACE(kValueNames[failing]);
        IsolatedUserStore store;
        SeedOldValues(store);
        FaultyStoreFactory faulty(store.factory());
        faulty.FailSetValue(static_cast<int>(failing) + 1);
        SettingsFlags flags{false, true};
        try {
            SaveSettings(faulty, Inputs(true), flags);
            ADD_FAILURE() << "no error";
        } catch (const SettingsError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Failed to set data for '" + kValueNames[failing] + "'");
        }
        EXPECT_EQ(faulty.set_names().size(), failing + 1) << "nothing is written after the failure";
        for (std::size_t i = 0; i < kValueNames.size(); ++i) {
            EXPECT_EQ(store.Read(kValueNames[i]), i < failing ? kNewValues[i] : kOldValues[i])
                << kValueNames[i];
        }
        EXPECT_FALSE(flags.exceptions_changed);
        EXPECT_EQ(faulty.stores_alive(), 0);
    }
}

TEST_F(SaveSettingsTest, AKeyThatCannotBeOpenedIsNoErrorAndStillClearsTheFlag) {
    IsolatedUserStore store;
    SeedOldValues(store);
    FaultyStoreFactory refusing(store.factory());
    refusing.RefuseOpen();
    SettingsFlags flags{true, true};
    SaveSettings(refusing, Inputs(true), flags);
    EXPECT_TRUE(refusing.set_names().empty());
    for (std::size_t i = 0; i < kValueNames.size(); ++i) {
        EXPECT_EQ(store.Read(kValueNames[i]), kOldValues[i]) << kValueNames[i];
    }
    EXPECT_FALSE(flags.exceptions_changed);
    EXPECT_TRUE(flags.settings_missing);
    EXPECT_EQ(refusing.stores_alive(), 0);
}

}  // namespace
}  // namespace stowfold
