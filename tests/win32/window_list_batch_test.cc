// A batch of entries refills the combo box's list in one go, and a run's
// repeated names reach it that way.
#include <gtest/gtest.h>

#include "tests/win32/window_fixture.h"

namespace stowfold::testing {
namespace {

using ListBatchTest = WindowTest;

// Checks the batch insert directly on the view, then through a whole run. The direct test sets up
// two entries, typed text and a selection, then inserts four more at once. The run test loads a
// list from the store, lets a run find names that occur twice in the game's cache list, and
// expects them merged into the sorted entries.
TEST_F(ListBatchTest, EntriesLandAtTheirIndexesAndTheEditFieldKeepsItsTextAndSelection) {
    view_->InsertListEntry(0, "b.u");
    view_->InsertListEntry(1, "d.u");
    Type(Control::kComboBoxExceptions, "typed");
    SendMessageA(Handle(Control::kComboBoxExceptions), CB_SETEDITSEL, 0, MAKELPARAM(1, 3));

    // Each index counts the entries placed before it in the batch. From b, d: a at 0 gives a, b,
    // d; c at 2 gives a, b, c, d; the last two go to 4 and 5, the end.
    view_->InsertListEntries({{0, "a.u"}, {2, "c.u"}, {4, "\xE9t\xE9.u"}, {5, "z.u"}});

    EXPECT_EQ(ListEntries(),
              (std::vector<std::string>{"a.u", "b.u", "c.u", "d.u", "\xE9t\xE9.u", "z.u"}));
    EXPECT_EQ(Text(Control::kComboBoxExceptions), "typed");
    const LRESULT selection =
        SendMessageA(Handle(Control::kComboBoxExceptions), CB_GETEDITSEL, 0, 0);
    EXPECT_EQ(LOWORD(selection), 1);
    EXPECT_EQ(HIWORD(selection), 3);
}

TEST_F(ListBatchTest, ARunsRepeatedNamesJoinTheLoadedOnesInOrder) {
    // The five values must be there, since a missing one brings up an error box at loading and the
    // test expects one box in total.
    for (const char* name : {"CopyMaps", "CopyMusic", "CopySounds", "CopySystem", "CopyTextures"}) {
        store_.SeedDword(name, 1);
    }
    store_.SeedString("UTDir", "c:\\UnrealTournament");
    store_.SeedString("ExceptionsStr", "Held.u/m.utx");
    // Zed and Apple occur twice when case is ignored and join the list in lower case. "held.U"
    // occurs once and matches the loaded "Held.u", which keeps its spelling.
    const std::string folder =
        MakeGame({"K1=Zed.unr", "K2=Apple.umx", "K3=zed.UNR", "K4=held.U", "K5=apple.umx"});
    form_->FormCreate();
    Type(Control::kUTFolder, folder);

    Click(Control::kBtnRun);

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Completed successfully");
    EXPECT_EQ(ListEntries(), (std::vector<std::string>{"apple.umx", "Held.u", "m.utx", "zed.unr"}));
}

}  // namespace
}  // namespace stowfold::testing
