/*
 * Subclasses the log edit so that mouse and keyboard requests for a context menu open the
 * program's own menu. The window procedure sorts the messages, and each request ends in Open(),
 * which asks for fresh items, shows them and waits for a choice. Copying and selecting are sent to
 * the edit, and other commands go to the callback.
 */
#include "ui/win32/log_pane_menu.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace stowfold::win32 {
namespace {

// Together with the procedure this identifies the subclass, so installing and removing must use
// the same value.
constexpr UINT_PTR kSubclassId = 1;

// Menu item ids: 0 is "nothing chosen".
UINT IdOf(LogMenuCommand command) { return static_cast<UINT>(command) + 1; }

// With no selection both ends are the caret's position and so equal.
bool HasSelection(HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start != end;
}

// Below the caret when it is in view, else at the pane's top left corner.
POINT CaretPoint(HWND edit) {
    RECT client;
    GetClientRect(edit, &client);
    POINT at = {0, 0};
    // The caret belongs to the window with the focus, so its position is used only when that is
    // the edit.
    if (GetFocus() == edit && GetCaretPos(&at)) {
        // A caret outside the pane is pulled to the nearest edge: in a client area 300 wide, x =
        // 350 becomes 299.
        at.x = std::max(client.left, std::min(at.x, client.right - 1));
        at.y = std::max(client.top, std::min(at.y, client.bottom - 1));
    }
    ClientToScreen(edit, &at);
    return at;
}

}  // namespace

LogPaneMenu::LogPaneMenu(HWND edit, ItemsFunction items, ChosenFunction chosen)
    : edit_(edit), items_(std::move(items)), chosen_(std::move(chosen)) {
    // The window keeps a raw pointer to this object, which must therefore stay at its address
    // until the destructor removes the subclass.
    SetWindowSubclass(edit_, EditProcedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

LogPaneMenu::~LogPaneMenu() { RemoveWindowSubclass(edit_, EditProcedure, kSubclassId); }

void LogPaneMenu::Open(std::optional<POINT> at) {
    const POINT place = at ? *at : CaretPoint(edit_);
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return;
    for (const LogMenuItem& item : items_(HasSelection(edit_))) {
        if (item.separator_before) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED);
        if (item.checked) flags |= *item.checked ? MF_CHECKED : MF_UNCHECKED;
        AppendMenuA(menu, flags, IdOf(item.command), item.caption);
    }
    // TPM_RETURNCMD returns the chosen id instead of sending WM_COMMAND, and 0 when the menu is
    // dismissed.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                       place.x, place.y, 0, GetParent(edit_), nullptr));
    DestroyMenu(menu);
    if (chosen == IdOf(LogMenuCommand::kCopy)) {
        SendMessageA(edit_, WM_COPY, 0, 0);
    } else if (chosen == IdOf(LogMenuCommand::kSelectAll)) {
        SendMessageA(edit_, EM_SETSEL, 0, -1);
    } else if (chosen != 0) {
        chosen_(static_cast<LogMenuCommand>(chosen - 1));
    }
}

bool LogPaneMenu::HandleKey(UINT message, WPARAM key) {
    switch (message) {
        case WM_KEYDOWN:
            if (key != VK_APPS) return false;
            Open(std::nullopt);
            return true;
        case WM_KEYUP:
            // Default handling turns this release into WM_CONTEXTMENU, which would open the menu a
            // second time.
            return key == VK_APPS;
        case WM_SYSKEYDOWN:
            // A negative key state means that Shift is held; plain F10 goes on to the edit.
            if (key != VK_F10 || GetKeyState(VK_SHIFT) >= 0) return false;
            // Set before Open(), which returns only after the menu has closed.
            f10_opened_menu_ = true;
            Open(std::nullopt);
            return true;
        case WM_SYSKEYUP:
            if (key != VK_F10 || !f10_opened_menu_) return false;
            f10_opened_menu_ = false;
            return true;
        default:
            return false;
    }
}

LRESULT CALLBACK LogPaneMenu::EditProcedure(HWND edit, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                            DWORD_PTR self) {
    auto* menu = reinterpret_cast<LogPaneMenu*>(self);
    if (message == WM_CONTEXTMENU) {
        // (-1, -1) when the keyboard asked for the menu.
        if (l == -1) {
            menu->Open(std::nullopt);
        } else {
            // The signed macros matter on a screen left of the primary one, where x = -100 would
            // otherwise read as 65436.
            menu->Open(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
        }
        return 0;
    }
    if (menu->HandleKey(message, w)) return 0;
    return DefSubclassProc(edit, message, w, l);
}

}  // namespace stowfold::win32
