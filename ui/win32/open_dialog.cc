#include "ui/win32/open_dialog.h"

#include <commdlg.h>

#include <vector>

namespace stowfold::win32 {
namespace {

// Room for the longest path the A calls take with a "\\?\" prefix.
constexpr std::size_t kPathRoom = 32768;

// Each entry is a description and a pattern; the list ends with an empty one.
constexpr char kFilter[] = "UT executable\0UnrealTournament.exe\0";

}  // namespace

std::optional<std::string> ChooseGameExecutable(HWND owner, const std::string& proposed_file) {
    std::vector<char> file(kPathRoom, '\0');
    proposed_file.copy(file.data(), file.size() - 1);

    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = "UT System Folder";
    dialog.Flags =
        OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING;
    if (!GetOpenFileNameA(&dialog)) return std::nullopt;
    return std::string(file.data());
}

}  // namespace stowfold::win32
