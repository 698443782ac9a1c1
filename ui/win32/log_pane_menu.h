#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

#include "ui/log_menu.h"

namespace stowfold::win32 {

// The context menu of the log pane's multi-line edit, in place of the
// edit's own: the right button, Shift+F10 and the menu key open it. Copy and
// Select All act on the edit here; the other items go to `chosen`.
class LogPaneMenu {
  public:
    using ItemsFunction = std::function<std::vector<LogMenuItem>(bool has_selection)>;
    using ChosenFunction = std::function<void(LogMenuCommand command)>;

    LogPaneMenu(HWND edit, ItemsFunction items, ChosenFunction chosen);
    ~LogPaneMenu();
    LogPaneMenu(const LogPaneMenu&) = delete;
    LogPaneMenu& operator=(const LogPaneMenu&) = delete;

    // Opens the menu at a point on the screen, or at the caret, and carries
    // out the item chosen, if any.
    void Open(std::optional<POINT> at);

  private:
    static LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                          DWORD_PTR self);
    // True when the message opened the menu or belongs to a key that did.
    bool HandleKey(UINT message, WPARAM key);

    HWND edit_;
    ItemsFunction items_;
    ChosenFunction chosen_;
    // The F10 that opened the menu with Shift is still down: its release
    // must not reach the window, which would enter its menu mode.
    bool f10_opened_menu_ = false;
};

}  // namespace stowfold::win32
