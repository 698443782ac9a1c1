#pragma once

#include <windows.h>

#include "ui/control_rows.h"

namespace stowfold::win32 {

// How a row of the window is made as a native control.
struct NativeControl {
    const char* class_name;
    DWORD style;  // besides WS_CHILD | WS_VISIBLE
    DWORD ex_style;
};

NativeControl NativeControlOf(const ControlRow& row);

// The control's window id, used in WM_COMMAND.
int ControlIdOf(Control control);

}  // namespace stowfold::win32
