/*
 * Collects log lines in a string and hands them to the edit control in one insertion. Appending
 * touches only memory; reading the text flushes first, so waiting lines are included.
 */
#include "ui/win32/log_pane.h"

#include <string_view>

namespace stowfold::win32 {

bool LogPane::Append(const std::string& line) {
    const bool first = pending_.empty();
    pending_ += std::string_view(line.c_str());
    pending_ += "\r\n";
    return first;
}

void LogPane::Clear() {
    pending_.clear();
    SetWindowTextA(edit_, "");
}

void LogPane::Flush() {
    if (pending_.empty()) return;
    const int end = GetWindowTextLengthA(edit_);
    // EM_REPLACESEL overwrites the selection, so it is first collapsed to the end; otherwise text
    // the user had selected would be lost.
    SendMessageA(edit_, EM_SETSEL, end, end);
    SendMessageA(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pending_.c_str()));
    SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
    pending_.clear();
}

std::string LogPane::Text() {
    Flush();
    const int length = GetWindowTextLengthA(edit_);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(edit_, text.data(), length + 1)));
    return text;
}

}  // namespace stowfold::win32
