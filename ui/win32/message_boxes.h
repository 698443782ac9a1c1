#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "core/message_kind.h"

namespace stowfold::win32 {

// Shows a modal box like MessageBoxA and returns the button that closed it.
// The window takes it as a parameter so that a test can answer the boxes.
using MessageBoxFunction =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;

// MessageBoxA itself.
int SystemMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);

struct BoxLook {
    const char* caption;
    UINT type;  // MB_OK and the icon
};

// The caption and icon of a run's box of this kind.
BoxLook LookOf(MessageKind kind);
// The top-level error box: the program's title and the stop icon.
BoxLook TopLevelErrorLook();

}  // namespace stowfold::win32
