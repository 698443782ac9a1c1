/*
 * Checks what FormCreate makes of the settings store: nothing stored, a full set of values, and
 * values that cannot be read. Each test fills the store first, or leaves it as the fixture emptied
 * it, then calls FormCreate and looks at the recorded calls, the controls and the form's flags.
 * The tests call form() and not StartedForm(), which would overwrite the folder text and forget
 * the calls under test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ui/form_fixture.h"

namespace stowfold::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using FormCreateTest = FormTest;

TEST_F(FormCreateTest, WithoutAStoreTheDefaultsFillTheControls) {
    form().FormCreate();

    // The whole sequence is compared, so an extra call, such as an insert into the empty list,
    // fails the test too.
    EXPECT_EQ(
        Effects(view_.calls()),
        std::vector<std::string>(
            {"SetChecked ChkBoxMaps 1", "SetChecked ChkBoxMusic 1", "SetChecked ChkBoxSounds 1",
             "SetChecked ChkBoxSystem 1", "SetChecked ChkBoxTextures 1",
             "SetFolderText c:\\UTDir" + std::string(1, platform_.file_system->Separator()) +
                 "System"}));
    EXPECT_TRUE(form().flags().settings_missing);
    EXPECT_FALSE(form().flags().exceptions_changed);
    EXPECT_THAT(view_.list(), IsEmpty());
}

TEST_F(FormCreateTest, StoredValuesFillTheControlsAndTheSortedList) {
    std::vector<StoredValue> values = StoredValues(true, "c:\\games\\ut", "b.u/A.u//");
    // Indexes follow kSavedValueNames: 1 is CopyMusic and 3 is CopySystem. The 2 shows that a
    // number other than 0 counts as checked, not just 1.
    values[1] = DwordValue("CopyMusic", 0);
    values[3] = DwordValue("CopySystem", 2);
    store_.Write(values);

    form().FormCreate();

    EXPECT_FALSE(view_.IsChecked(Control::kChkBoxMusic));
    EXPECT_TRUE(view_.IsChecked(Control::kChkBoxSystem));
    EXPECT_EQ(view_.FolderText(),
              "c:\\games\\ut" + std::string(1, platform_.file_system->Separator()) + "System");
    // The two slashes at the end of "b.u/A.u//" yield a single empty name, which sorts first.
    EXPECT_THAT(view_.list(), ElementsAre("", "A.u", "b.u"));
    EXPECT_EQ(form().exceptions().names(), view_.list());
    EXPECT_FALSE(form().flags().settings_missing);
    EXPECT_FALSE(form().flags().exceptions_changed) << "the loaded list is no change";
    EXPECT_THAT(view_.error_boxes(), IsEmpty());
}

// A value that cannot be read stops the load: its message goes to the error
// box (no full stop after the quote) and the controls keep their designed
// states, the fields read before it shown nowhere.
TEST_F(FormCreateTest, ALoadErrorLeavesTheControlsAsDesigned) {
    struct Case {
        const char* name;
        std::vector<StoredValue> values;
        const char* message_part;
    };
    // The stored choices differ from the designed states: CopyMaps is 0 here and is read before
    // the missing CopyMusic, so a box set too early would show up as unchecked.
    std::vector<StoredValue> music_missing = StoredValues(false, "/elsewhere", "x.u");
    music_missing.erase(music_missing.begin() + 1);
    std::vector<StoredValue> maps_as_text = StoredValues(true, "/elsewhere", "x.u");
    maps_as_text[0] = StringValue("CopyMaps", "yes");
    const Case cases[] = {
        {"CopyMusic missing", music_missing, "Failed to get data for 'CopyMusic'"},
        {"CopyMaps as text", maps_as_text, "Invalid data type for 'CopyMaps'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_.Write(c.values);
        // A new view and form for each case, so that both start from the designed states.
        RecordingView view;
        TMainForm form(view, *platform_.file_system, *platform_.locale, *platform_.settings);

        form.FormCreate();

        EXPECT_THAT(view.error_boxes(), ElementsAre(c.message_part));
        EXPECT_EQ(Effects(view.calls()),
                  std::vector<std::string>({std::string("ShowErrorBox ") + c.message_part}));
        // No SetFolderText was recorded, so this is the text the view began with, not the stored
        // "/elsewhere".
        EXPECT_EQ(view.FolderText(), "c:\\UnrealTournament");
        EXPECT_TRUE(view.IsChecked(Control::kChkBoxMaps));
        // The flag is for a store without settings; one that holds an unreadable value does not
        // set it.
        EXPECT_FALSE(form.flags().settings_missing);
        EXPECT_EQ(form.exceptions().size(), 0u);
    }
}

}  // namespace
}  // namespace stowfold::testing
