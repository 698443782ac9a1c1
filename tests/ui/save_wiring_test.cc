/*
 * Checks which settings a run writes to the store and when: all of them on a first start or with
 * the save box ticked, only the exception list when just that changed, and otherwise nothing. Each
 * test prepares the store before the form starts, since FormCreate reads it, then clicks Run. The
 * result is read either straight from the store or through a second form started on the same
 * platform.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ui/form_fixture.h"

namespace stowfold::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Not;

using SaveWiringTest = FormTest;

// What a later start of the program shows from the store.
struct NextStart {
    explicit NextStart(Platform& platform)
        : form(view, *platform.file_system, *platform.locale, *platform.settings) {
        form.FormCreate();
    }
    // The view stands before the form because members are built in this order and the form's
    // constructor is given the view. It also outlives the form on destruction.
    RecordingView view;
    TMainForm form;
};

TEST_F(SaveWiringTest, FirstStartSavesTheBoxesAndFolderAsTheRunSawThem) {
    game_.WriteIndex({});
    TMainForm& form = StartedForm();
    ASSERT_TRUE(form.flags().settings_missing);
    // Unticked after the start, so the next start can show it unticked only if the run saved the
    // box as it stood at the click.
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

    // The list was empty before, so the stored text is exactly the first spelling of the repeated
    // name.
    EXPECT_THAT(store_.Read(), Contains(StringValue("ExceptionsStr", "dm-a.unr")));
    EXPECT_FALSE(form.flags().exceptions_changed);
}

TEST_F(SaveWiringTest, AnEditedListAloneWritesOnlyTheList) {
    // These values differ from what the run works with: the started form has the game's folder in
    // its control, not c:\Old. Finding c:\Old in the store afterwards shows that the folder was
    // not written.
    store_.Write(StoredValues(false, "c:\\Old", "A.u"));
    game_.WriteIndex({});
    TMainForm& form = StartedForm();
    view_.SetExceptionEditText("Foo.u");
    form.BtnAddExceptionClick();
    ASSERT_TRUE(form.flags().exceptions_changed);

    form.BtnRunClick();

    const std::vector<StoredValue> store = store_.Read();
    // The stored text joins the names with a slash, so A.u and the added Foo.u become A.u/Foo.u.
    EXPECT_THAT(store, Contains(StringValue("ExceptionsStr", "A.u/Foo.u")));
    EXPECT_THAT(store, Contains(StringValue("UTDir", "c:\\Old")));
    EXPECT_THAT(store, Contains(DwordValue("CopyMaps", 0)));
    EXPECT_FALSE(form.flags().exceptions_changed);
}

TEST_F(SaveWiringTest, TheSaveBoxWritesEverythingFromTheControls) {
    store_.Write(StoredValues(false, "c:\\Old", ""));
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
    // No copy value may still be 0. The empty exception text cannot match by accident, because it
    // is stored as a single zero byte and not as the bytes of a DWORD.
    EXPECT_THAT(store_.Read(), Not(Contains(Field(&StoredValue::data, DwordBytes(0)))));
}

// A run that changes nothing the store holds leaves it untouched, also when
// the duplicate pass meets only names the list holds already.
TEST_F(SaveWiringTest, NothingToSaveLeavesTheStoreUntouched) {
    struct Case {
        const char* what;
        std::vector<std::string> index_lines;
    };
    const Case cases[] = {
        {"an empty index", {}},
        {"a repeated name already listed", {"K1=dm-a.unr", "K2=DM-A.UNR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An unsorted list: any save would write it back sorted.
        StoreAllValues("b.u/DM-A.unr/A.u");
        // Taken before the form is created, so a write during the start would show up as well as
        // one during the run. In the second case DM-A.unr already covers both index names, as case
        // is ignored.
        const std::vector<StoredValue> before = store_.Read();
        game_.WriteIndex(c.index_lines);
        RecordingView view;
        TMainForm form(view, *platform_.file_system, *platform_.locale, *platform_.settings);
        form.FormCreate();
        view.SetFolderText(game_.FolderText());

        form.BtnRunClick();

        EXPECT_THAT(view.messages(), ElementsAre("Information: Completed successfully"));
        EXPECT_FALSE(form.flags().exceptions_changed);
        EXPECT_EQ(store_.Read(), before);
    }
}

}  // namespace
}  // namespace stowfold::testing
