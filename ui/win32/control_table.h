#pragma once

#include <windows.h>

#include <optional>
#include <span>

#include "ui/main_view.h"

namespace stowfold::win32 {

// The client area of the main window at 96 dots per inch.
inline constexpr int kClientWidth = 482;
inline constexpr int kClientHeight = 206;

// One control of the main window as it is made.
struct ControlSpec {
    std::optional<Control> id;  // none for the labels and the rules
    const char* class_name;
    const char* text;
    DWORD style;  // besides WS_CHILD | WS_VISIBLE
    DWORD ex_style;
    // At 96 dpi, relative to the client area; for the combo box the height
    // of the closed box.
    int left, top, width, height;
    // Left and top are relative to GroupBox1, and with no hint of its own the
    // control shows GroupBox1's.
    bool in_group_box;
    const char* hint;  // none when null
};

// Every control in the order of the tab key, which is the order in which
// they are made (and so their z-order).
std::span<const ControlSpec> MainWindowControls();

// The control's window id, used in WM_COMMAND.
int ControlIdOf(Control control);

// The hint a control shows: its own, else GroupBox1's for the kind boxes;
// null when it shows none.
const char* HintOf(const ControlSpec& spec);

}  // namespace stowfold::win32
