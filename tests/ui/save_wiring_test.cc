#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ui/form_fixture.h"

namespace stowfold::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using SaveWiringTest = FormTest;

// What a later start of the program shows from the store.
struct NextStart {
    explicit NextStart(Platform& platform)
        : form(view, *platform.file_system, *platform.locale, *platform.settings) {
        form.FormCreate();
    }
    RecordingView view;
    TMainForm form;
};

TEST_F(SaveWiringTest, FirstStartSavesTheBoxesAndFolderAsTheRunSawThem) {
    game_.WriteIndex({});
    TMainForm& form = StartedForm();
    ASSERT_TRUE(form.flags().settings_missing);
    view_.SetChecked(Control::kChkBoxTextures, false);

    form.BtnRunClick();
    ASSERT_THAT(view_.messages(), ElementsAre("Information: Completed successfully"));

    NextStart next(platform_);
    EXPECT_THAT(next.view.error_boxes(), IsEmpty());
    EXPECT_EQ(next.view.FolderText(), game_.FolderText());
    EXPECT_FALSE(next.view.IsChecked(Control::kChkBoxTextures));
    EXPECT_TRUE(next.view.IsChecked(Control::kChkBoxMaps));
    EXPECT_FALSE(next.form.flags().settings_missing);
}

// The duplicate pass sets ExceptionsChanged inside the run; the save step
// of that same run must see it, and clear it.
TEST_F(SaveWiringTest, NamesTheDuplicatePassAddsAreSavedByTheSameRun) {
    StoreAllValues();
    game_.WriteIndex({"K1=dm-a.unr", "K2=DM-A.unr"});
    TMainForm& form = StartedForm();

    form.BtnRunClick();

    EXPECT_THAT(config_home_.ReadStore(), HasSubstr("\"ExceptionsStr\"=\"dm-a.unr\""));
    EXPECT_FALSE(form.flags().exceptions_changed);
}

TEST_F(SaveWiringTest, AnEditedListAloneWritesOnlyTheList) {
    config_home_.WriteStore(StoredValues(false, "c:\\Old", "A.u"));
    game_.WriteIndex({});
    TMainForm& form = StartedForm();
    view_.SetExceptionEditText("Foo.u");
    form.BtnAddExceptionClick();
    ASSERT_TRUE(form.flags().exceptions_changed);

    form.BtnRunClick();

    const std::string store = config_home_.ReadStore();
    EXPECT_THAT(store, HasSubstr("\"ExceptionsStr\"=\"A.u/Foo.u\""));
    EXPECT_THAT(store, HasSubstr("\"UTDir\"=\"c:\\\\Old\""));
    EXPECT_THAT(store, HasSubstr("\"CopyMaps\"=dword:00000000"));
    EXPECT_FALSE(form.flags().exceptions_changed);
}

TEST_F(SaveWiringTest, TheSaveBoxWritesEverythingFromTheControls) {
    config_home_.WriteStore(StoredValues(false, "c:\\Old", ""));
    game_.WriteIndex({});
    TMainForm& form = StartedForm();
    for (Control box : {Control::kChkBoxMaps, Control::kChkBoxMusic, Control::kChkBoxSounds,
                        Control::kChkBoxSystem, Control::kChkBoxTextures}) {
        view_.SetChecked(box, true);
    }
    view_.SetChecked(Control::kChkBoxSaveSettings, true);

    form.BtnRunClick();

    NextStart next(platform_);
    EXPECT_EQ(next.view.FolderText(), game_.FolderText());
    EXPECT_TRUE(next.view.IsChecked(Control::kChkBoxSounds));
    EXPECT_THAT(config_home_.ReadStore(), Not(HasSubstr("dword:00000000")));
}

TEST_F(SaveWiringTest, NothingToSaveLeavesTheStoreUntouched) {
    StoreAllValues("A.u");
    const std::string before = config_home_.ReadStore();
    game_.WriteIndex({});

    StartedForm().BtnRunClick();

    EXPECT_THAT(view_.messages(), ElementsAre("Information: Completed successfully"));
    EXPECT_EQ(config_home_.ReadStore(), before);
}

// A save step that raises ends the run: no outcome box, the window busy,
// and ExceptionsChanged cleared all the same.
TEST_F(SaveWiringTest, ASaveThatFailsEndsTheRunAndClearsTheFlag) {
    StoreAllValues();
    game_.WriteIndex({});
    TMainForm& form = StartedForm();
    view_.SetExceptionEditText("Foo.u");
    form.BtnAddExceptionClick();
    WriteFileBytes(config_home_.StoreFile(), "not a store file\r\n");

    form.BtnRunClick();

    EXPECT_EQ(view_.error_boxes().size(), 1u);
    EXPECT_THAT(view_.messages(), IsEmpty());
    EXPECT_EQ(view_.caption(), "Stowfold - running");
    EXPECT_FALSE(view_.enabled(Control::kBtnRun));
    EXPECT_THAT(view_.log(), ElementsAre("------------------", "Processing files.....", "Done"));
    EXPECT_FALSE(form.flags().exceptions_changed);
}

}  // namespace
}  // namespace stowfold::testing
