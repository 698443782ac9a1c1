/*
 * Inserts a batch of names into a Win32 combo box by reading its entries, merging the new ones in
 * memory and refilling the list in one go. Redrawing is off during the refill, the edit field is
 * saved and put back around it, and a refused entry brings the old list back.
 */
#include "ui/win32/combo_list.h"

#include <string>

namespace stowfold::win32 {

namespace {

std::vector<std::string> ListedEntries(HWND combo) {
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    std::vector<std::string> entries;
    entries.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
        // The reported length leaves out the terminating null, hence the extra byte. An entry that
        // cannot be read becomes an empty string, which keeps the later ones at their positions.
        std::vector<char> buffer(length > 0 ? static_cast<std::size_t>(length) + 1 : 1);
        const LRESULT copied =
            SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
        entries.emplace_back(buffer.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
    }
    return entries;
}

// Counts a terminating null for each text, so "ab" and "c" need 3 + 2 = 5 bytes.
std::size_t TotalSize(const std::vector<std::string>& texts) {
    std::size_t total = 0;
    for (const std::string& text : texts) total += text.size() + 1;
    return total;
}

// Empties the list and fills it with `texts` in order; false when an entry
// is refused.
bool Refill(HWND combo, const std::vector<std::string>& texts) {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SendMessageA(combo, CB_INITSTORAGE, texts.size(), TotalSize(texts));
    for (const std::string& text : texts) {
        const LRESULT result =
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (result == CB_ERR || result == CB_ERRSPACE) return false;
    }
    return true;
}

// The edit field's text and selection, which emptying the list clears.
class EditFieldKept final {
  public:
    explicit EditFieldKept(HWND combo) : combo_(combo) {
        const int length = GetWindowTextLengthA(combo);
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        const int copied = GetWindowTextA(combo, buffer.data(), length + 1);
        text_.assign(buffer.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
        // Start and end come packed in the low and high words, the layout in which CB_SETEDITSEL
        // takes them back.
        selection_ = SendMessageA(combo, CB_GETEDITSEL, 0, 0);
    }
    ~EditFieldKept() {
        // The text goes first, since setting it resets the selection.
        SetWindowTextA(combo_, text_.c_str());
        SendMessageA(combo_, CB_SETEDITSEL, 0, MAKELPARAM(LOWORD(selection_), HIWORD(selection_)));
    }
    EditFieldKept(const EditFieldKept&) = delete;
    EditFieldKept& operator=(const EditFieldKept&) = delete;

  private:
    HWND combo_;
    std::string text_;
    LRESULT selection_;
};

}  // namespace

bool InsertComboEntries(HWND combo, const std::vector<PlacedName>& entries) {
    if (entries.empty()) return true;
    const std::vector<std::string> old_entries = ListedEntries(combo);
    std::vector<std::string> merged;
    merged.reserve(old_entries.size() + entries.size());
    std::size_t next_old = 0;
    // Indexes are places in the finished list and must ascend: old A, C with B at 1 gives A, B, C.
    for (const PlacedName& entry : entries) {
        while (merged.size() < entry.index) merged.push_back(old_entries[next_old++]);
        merged.emplace_back(entry.name);
    }
    while (next_old < old_entries.size()) merged.push_back(old_entries[next_old++]);

    // Must be built before Refill() empties the combo box; its destructor restores the field on
    // return, after redrawing is on again.
    const EditFieldKept edit_field(combo);
    SendMessageA(combo, WM_SETREDRAW, FALSE, 0);
    const bool filled = Refill(combo, merged);
    if (!filled) Refill(combo, old_entries);
    SendMessageA(combo, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(combo, nullptr, TRUE);
    return filled;
}

}  // namespace stowfold::win32
