#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ui/form_fixture.h"

// Only a store file can be damaged: a registry key that opens always parses,
// and takes every write once it is open.
namespace stowfold::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using FormCreateTest = FormTest;
using SaveWiringTest = FormTest;

TEST_F(FormCreateTest, ADamagedStoreFileIsReportedAndNothingIsFilled) {
    WriteFileBytes(store_.StoreFile(), "this is not a store file\r\n");

    form().FormCreate();

    ASSERT_EQ(view_.error_boxes().size(), 1u);
    EXPECT_THAT(view_.error_boxes()[0], HasSubstr("user.reg"));
    EXPECT_EQ(Effects(view_.calls()).size(), 1u);
    EXPECT_EQ(view_.FolderText(), "c:\\UnrealTournament");
}

// A save step that raises ends the run: no outcome box, the window busy,
// and ExceptionsChanged cleared all the same.
TEST_F(SaveWiringTest, ASaveThatFailsEndsTheRunAndClearsTheFlag) {
    StoreAllValues();
    game_.WriteIndex({});
    TMainForm& form = StartedForm();
    view_.SetExceptionEditText("Foo.u");
    form.BtnAddExceptionClick();
    WriteFileBytes(store_.StoreFile(), "not a store file\r\n");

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
