#pragma once

#include <windows.h>

#include <vector>

#include "core/exception_list.h"

namespace stowfold::win32 {

// Puts a batch of new entries into the list of a combo box without the
// CBS_SORT style, each at its index in the list after the batch (ascending).
// The list is refilled in order with its redraw off, so a batch costs one
// pass over the list whatever its size; the edit field keeps its text and
// selection. False, with the list as it was, when the control cannot take
// them all.
bool InsertComboEntries(HWND combo, const std::vector<PlacedName>& entries);

}  // namespace stowfold::win32
