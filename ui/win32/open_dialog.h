#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace stowfold::win32 {

// The file-open dialog "UT System Folder" that lists only UnrealTournament.exe,
// opened on `proposed_file`. The full path of the chosen file, or none when
// the user cancelled.
std::optional<std::string> ChooseGameExecutable(HWND owner, const std::string& proposed_file);

}  // namespace stowfold::win32
