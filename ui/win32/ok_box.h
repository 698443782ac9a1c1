#pragma once

#include <windows.h>

#include <string>

#include "ui/win32/message_boxes.h"

namespace stowfold::win32 {

// The program's own message box, modal over `owner` (which may be null):
// centred on the screen, the look's icon beside the text, the text in the
// system's message font and word-wrapped to at most half the screen's
// width, one "OK" button centred below it, which is the default button and
// also answers Escape. Unlike MessageBoxA with an icon it makes no sound.
// Returns when the box is closed.
void ShowOkBox(HWND owner, const std::string& text, const BoxLook& look);

}  // namespace stowfold::win32
