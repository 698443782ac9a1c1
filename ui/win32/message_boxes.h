#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "core/message_kind.h"

namespace stowfold::win32 {

struct BoxLook {
    const char* caption;
    LPCSTR icon;  // one of the system's icons: IDI_WARNING, IDI_INFORMATION, IDI_ERROR
};

// The caption and icon of a run's box of this kind.
BoxLook LookOf(MessageKind kind);
// The top-level error box: the program's title and the stop icon.
BoxLook TopLevelErrorLook();

// Shows a modal box with one "OK" button and returns when it is closed.
// The window takes it as a parameter so that a test can answer the boxes.
using MessageBoxFunction =
    std::function<void(HWND owner, const std::string& text, const BoxLook& look)>;

}  // namespace stowfold::win32
