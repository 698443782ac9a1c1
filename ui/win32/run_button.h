#pragma once

#include <windows.h>

namespace stowfold::win32 {

// Draws the owner-drawn BtnRun: a push button with its picture left of the
// caption, the grey picture and grey caption when it is disabled.
void DrawRunButton(const DRAWITEMSTRUCT& item, HICON picture, HICON disabled_picture,
                   int picture_size);

}  // namespace stowfold::win32
