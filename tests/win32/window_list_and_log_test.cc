// The loaded settings in the controls, the exception list in the combo box,
// and the log pane.
#include <gtest/gtest.h>

#include "tests/win32/window_fixture.h"

namespace stowfold::testing {
namespace {

using ListAndLogTest = WindowTest;

// Drives the real window through its view and form and checks what the controls then hold. The
// first three tests seed the registry store, or leave it empty, before calling FormCreate, since
// the form reads the store there. The list test types into the combo box and clicks the two
// exception buttons, comparing the whole list after each click. The last two append log lines
// through the view and look at the pane's text, caret and scroll position.
TEST_F(ListAndLogTest, FormCreateFillsTheControlsFromTheRegistry) {
    store_.SeedDword("CopyMaps", 0);
    // Any nonzero number counts as ticked: the stored 2 shows the music box checked, just as the 1
    // does for sounds.
    store_.SeedDword("CopyMusic", 2);
    store_.SeedDword("CopySounds", 1);
    store_.SeedDword("CopySystem", 0);
    store_.SeedDword("CopyTextures", 1);
    store_.SeedString("UTDir", "d:\\Games\\UT");
    store_.SeedString("ExceptionsStr", "mango/Apple/banana");
    form_->FormCreate();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(view_->IsChecked(Control::kChkBoxMaps));
    EXPECT_TRUE(view_->IsChecked(Control::kChkBoxMusic));
    EXPECT_TRUE(view_->IsChecked(Control::kChkBoxSounds));
    EXPECT_FALSE(view_->IsChecked(Control::kChkBoxSystem));
    EXPECT_TRUE(view_->IsChecked(Control::kChkBoxTextures));
    // The store holds the game's own folder, while the edit field shows its System folder:
    // "d:\Games\UT" becomes "d:\Games\UT\System".
    EXPECT_EQ(Text(Control::kUTFolder), "d:\\Games\\UT\\System");
    // The stored text is split at the slashes and sorted without regard to case. By byte value
    // "Apple" would still come first, but the stored order had "mango" ahead of it.
    EXPECT_EQ(ListEntries(), (std::vector<std::string>{"Apple", "banana", "mango"}));
}

TEST_F(ListAndLogTest, FormCreateWithoutAKeyShowsTheDefaults) {
    form_->FormCreate();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Text(Control::kUTFolder), "c:\\UTDir\\System");
    EXPECT_TRUE(ListEntries().empty());
}

// One missing value keeps the others from reaching the controls. CopyMaps is stored as 0 and UTDir
// is stored too, yet the maps box stays checked and the folder text stays as designed. This
// differs from having no key at all, which gives the defaults and no box.
TEST_F(ListAndLogTest, BadStoredValueIsShownInTheTopLevelBoxAndTheDesignedStatesStay) {
    store_.SeedDword("CopyMaps", 0);
    store_.SeedString("UTDir", "d:\\Games\\UT");
    form_->FormCreate();  // CopyMusic is missing
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Stowfold");
    EXPECT_EQ(boxes_[0].icon, IDI_ERROR);
    EXPECT_EQ(boxes_[0].text, "Failed to get data for 'CopyMusic'");
    EXPECT_TRUE(view_->IsChecked(Control::kChkBoxMaps));
    EXPECT_EQ(Text(Control::kUTFolder), "c:\\UnrealTournament");
}

TEST_F(ListAndLogTest, AddAndRemoveKeepTheListInOrderAndTheEditTextAsTyped) {
    // Each row starts from the list the row before it left, so the order of the rows matters.
    // Names match without regard to case, also for the accented bytes C9 and E9, so "APPLE" adds
    // nothing and "BANANA" removes "banana". Spaces count: " mango" matches no entry. Empty text
    // is an entry like the others and sorts first.
    const struct {
        Control button;
        const char* text;
        std::vector<std::string> entries;
    } steps[] = {
        {Control::kBtnAddException, "mango", {"mango"}},
        {Control::kBtnAddException, "Apple", {"Apple", "mango"}},
        {Control::kBtnAddException, "\xC9t\xE9.u", {"Apple", "\xC9t\xE9.u", "mango"}},
        {Control::kBtnAddException, "APPLE", {"Apple", "\xC9t\xE9.u", "mango"}},
        {Control::kBtnAddException, "\xE9T\xC9.U", {"Apple", "\xC9t\xE9.u", "mango"}},
        {Control::kBtnAddException, "banana", {"Apple", "banana", "\xC9t\xE9.u", "mango"}},
        {Control::kBtnRemove, "BANANA", {"Apple", "\xC9t\xE9.u", "mango"}},
        {Control::kBtnRemove, " mango", {"Apple", "\xC9t\xE9.u", "mango"}},
        {Control::kBtnAddException, "", {"", "Apple", "\xC9t\xE9.u", "mango"}},
        {Control::kBtnRemove, "", {"Apple", "\xC9t\xE9.u", "mango"}},
    };
    for (const auto& step : steps) {
        Type(Control::kComboBoxExceptions, step.text);
        Click(step.button);
        EXPECT_EQ(ListEntries(), step.entries) << Text(step.button) << " '" << step.text << "'";
        // Neither button may clear or rewrite the edit field, even when the click changed nothing
        // in the list.
        EXPECT_EQ(Text(Control::kComboBoxExceptions), step.text);
    }
    EXPECT_TRUE(form_->flags().exceptions_changed);
}

TEST_F(ListAndLogTest, LogLinesFollowEachOtherAndThePaneShowsTheNewest) {
    for (int i = 0; i < 200; ++i) view_->AppendLogLine("line " + std::to_string(i));
    // The explicit length 7 keeps the zero byte and the text behind it in the string. The pane
    // shows the line only up to that byte, and the line after it must still start on its own.
    view_->AppendLogLine(std::string("cut\0off", 7));
    view_->AppendLogLine("last");
    const std::vector<std::string> lines = LogLines();
    // 200 numbered lines, the cut one and "last" make 202, so the cut line sits at index 200.
    ASSERT_EQ(lines.size(), 202u);
    EXPECT_EQ(lines[0], "line 0");
    EXPECT_EQ(lines[200], "cut");
    EXPECT_EQ(lines[201], "last");

    HWND memo = Handle(Control::kMemo);
    DWORD start = 0, end = 0;
    SendMessageA(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The caret standing at the end of the text is what keeps the view at the newest line.
    EXPECT_EQ(start, static_cast<DWORD>(GetWindowTextLengthA(memo)));
    EXPECT_GT(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 150);

    view_->ClearLog();
    EXPECT_EQ(Text(Control::kMemo), "");
}

TEST_F(ListAndLogTest, ManyLinesReachThePaneInOrderOnTheNextTurnOfTheMessageLoop) {
    constexpr std::size_t kLines = 20000;
    for (std::size_t i = 0; i < kLines; ++i) view_->AppendLogLine("line " + std::to_string(i));
    // Dispatches whatever is queued for this thread and stops as soon as the queue is empty. It
    // never waits, so the lines must arrive without further input.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);

    // Read from the pane itself: the loop's turn alone must have filled it.
    const std::vector<std::string> lines = SplitLogLines(Text(Control::kMemo));
    ASSERT_EQ(lines.size(), kLines);
    for (std::size_t i = 0; i < kLines; ++i) {
        // An ASSERT, so that one lost or swapped line ends the test instead of reporting thousands
        // of shifted ones.
        ASSERT_EQ(lines[i], "line " + std::to_string(i)) << "at line " << i;
    }
    HWND memo = Handle(Control::kMemo);
    DWORD start = 0, end = 0;
    SendMessageA(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, static_cast<DWORD>(GetWindowTextLengthA(memo)));
    // Equal ends mean nothing is selected; a selection left behind would show as a highlighted
    // block.
    EXPECT_EQ(end, start);
    // The pane shows about ten lines; the last of them is the newest.
    EXPECT_GT(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), static_cast<LRESULT>(kLines - 20));
}

}  // namespace
}  // namespace stowfold::testing
