// The tab order and the hints.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include "tests/win32/window_fixture.h"

namespace stowfold::testing {
namespace {

class FocusTest : public WindowTest {
  protected:
    // The window shown and in the foreground, as the program starts it.
    void Show() {
        view_->ShowCentred(SW_SHOW);
        SetForegroundWindow(view_->window());
    }

    // A key pressed and released where the focus is, through the dialog
    // manager as the program's message loop hands it on.
    void Press(WPARAM key) {
        HWND focused = GetFocus() != nullptr ? GetFocus() : view_->window();
        MSG down = {focused, WM_KEYDOWN, key, 0, 0, {}};
        MSG up = {focused, WM_KEYUP, key, 0xC0000001, 0, {}};
        IsDialogMessageA(view_->window(), &down);
        IsDialogMessageA(view_->window(), &up);
    }
};

TEST_F(FocusTest, TabVisitsTheControlsInTheirOrder) {
    const std::vector<Control> order = {
        Control::kUTFolder,           Control::kBtnBrowse,          Control::kMemo,
        Control::kChkBoxMaps,         Control::kChkBoxTextures,     Control::kChkBoxSounds,
        Control::kChkBoxMusic,        Control::kChkBoxSystem,       Control::kBtnRun,
        Control::kChkBoxSaveSettings, Control::kComboBoxExceptions, Control::kBtnAddException,
        Control::kBtnRemove,
    };
    view_->ShowCentred(SW_SHOWNOACTIVATE);
    HWND current = Handle(order.back());
    for (Control expected : order) {
        current = GetNextDlgTabItem(view_->window(), current, FALSE);
        EXPECT_EQ(current, Handle(expected)) << "expected " << Text(expected);
    }
    for (auto expected = order.rbegin() + 1; expected != order.rend(); ++expected) {
        current = GetNextDlgTabItem(view_->window(), current, TRUE);
        EXPECT_EQ(current, Handle(*expected)) << "backwards, expected " << Text(*expected);
    }
}

TEST_F(FocusTest, TabKeyLeavesTheLogPane) {
    view_->ShowCentred(SW_SHOW);
    SetForegroundWindow(view_->window());
    SetFocus(Handle(Control::kMemo));
    ASSERT_EQ(GetFocus(), Handle(Control::kMemo));
    MSG tab = {Handle(Control::kMemo), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(IsDialogMessageA(view_->window(), &tab));
    EXPECT_EQ(GetFocus(), Handle(Control::kChkBoxMaps));
}

TEST_F(FocusTest, EnterPressesTheFocusedButton) {
    Type(Control::kUTFolder, MakeGame({}));
    Type(Control::kComboBoxExceptions, "Botpack.u");
    Show();
    SetFocus(Handle(Control::kBtnAddException));
    Press(VK_RETURN);
    EXPECT_EQ(ListEntries(), std::vector<std::string>{"Botpack.u"});
    SetFocus(Handle(Control::kBtnRemove));
    Press(VK_RETURN);
    EXPECT_EQ(ListEntries(), std::vector<std::string>{});

    // Run as a keyboard user reaches it.
    SetFocus(Handle(Control::kChkBoxSystem));
    Press(VK_TAB);
    ASSERT_EQ(GetFocus(), Handle(Control::kBtnRun));
    Press(VK_RETURN);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Completed successfully");

    // Enter on a control that is no button presses nothing.
    SetFocus(Handle(Control::kUTFolder));
    Press(VK_RETURN);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(ListEntries(), std::vector<std::string>{});
}

// Disabling Run for the run takes the focus from it; the real outcome box
// comes and goes; then Run has the focus again, so Space starts the next run.
TEST_F(FocusTest, RunHasTheFocusAgainAfterItsRun) {
    Type(Control::kUTFolder, MakeGame({}));
    real_boxes_ = true;
    Show();
    SetFocus(Handle(Control::kBtnRun));
    {
        DialogWatcher watcher("Information", [](HWND box) { PressOnBox(box, VK_RETURN); });
        Press(VK_RETURN);
        ASSERT_TRUE(watcher.found());
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(GetFocus(), Handle(Control::kBtnRun));

    real_boxes_ = false;
    Press(VK_SPACE);
    EXPECT_EQ(boxes_.size(), 2u) << "Space on the focused Run starts the next run";
    EXPECT_EQ(GetFocus(), Handle(Control::kBtnRun));
}

// The hint the tooltip gives for the mouse at a point of `window`, or "(none)".
std::string HintAt(HWND tooltips, HWND window, POINT point) {
    char text[256] = {};
    TTHITTESTINFOA hit = {};
    hit.hwnd = window;
    hit.pt = point;
    hit.ti.cbSize = TTTOOLINFOA_V2_SIZE;
    if (!SendMessageA(tooltips, TTM_HITTESTA, 0, reinterpret_cast<LPARAM>(&hit))) return "(none)";
    hit.ti.lpszText = text;
    SendMessageA(tooltips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&hit.ti));
    return text;
}

// The window that the mouse reaches over the middle of `control`: the
// control itself, or for the combo box its edit field.
HWND MouseTargetOf(HWND control) {
    COMBOBOXINFO combo = {};
    combo.cbSize = sizeof combo;
    if (GetComboBoxInfo(control, &combo) && combo.hwndItem != nullptr) return combo.hwndItem;
    return control;
}

POINT MiddleOf(HWND window) {
    RECT rect;
    GetClientRect(window, &rect);
    return {rect.right / 2, rect.bottom / 2};
}

TEST_F(FocusTest, ControlsShowTheirHintsAndKindBoxesTheGroupBoxs) {
    const char* group_hint = "Select the types of packages to be copied";
    const struct {
        Control control;
        const char* hint;
    } cases[] = {
        {Control::kUTFolder, "UT system folder"},
        {Control::kBtnBrowse, "Browse to find UT system folder"},
        {Control::kMemo, "Program log"},
        {Control::kChkBoxMaps, group_hint},
        {Control::kChkBoxTextures, group_hint},
        {Control::kChkBoxSounds, group_hint},
        {Control::kChkBoxMusic, group_hint},
        {Control::kChkBoxSystem, group_hint},
        {Control::kBtnRun, "Starts the copying process"},
        {Control::kChkBoxSaveSettings,
         "Will save the settings to registry upon successful job completion"},
        {Control::kComboBoxExceptions, "Packages that will not be copied during the process"},
        {Control::kBtnAddException, "Add another package - exception"},
        {Control::kBtnRemove, "(none)"},
    };
    for (const auto& c : cases) {
        HWND target = MouseTargetOf(Handle(c.control));
        EXPECT_EQ(HintAt(view_->tooltips(), target, MiddleOf(target)), c.hint) << Text(c.control);
    }
}

TEST_F(FocusTest, GroupBoxShowsItsHintAndLabelsShowNone) {
    const struct {
        POINT point;  // in the window's client area at 96 dpi
        const char* hint;
    } cases[] = {
        {{140, 120},
         "Select the types of packages to be copied"},  // the group box beside a kind box
        {{40, 15}, "(none)"},                           // Label1
        {{60, 46}, "(none)"},                           // Label2
        {{200, 33}, "(none)"},                          // Bevel1
    };
    for (const auto& c : cases) {
        const POINT point = {view_->Scaled(c.point.x), view_->Scaled(c.point.y)};
        EXPECT_EQ(HintAt(view_->tooltips(), view_->window(), point), c.hint)
            << c.point.x << "," << c.point.y;
    }
}

}  // namespace
}  // namespace stowfold::testing
