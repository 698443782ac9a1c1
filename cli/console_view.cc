#include "cli/console_view.h"

#include <utility>

#include "ui/control_rows.h"

namespace stowfold {

namespace {

std::size_t SlotOf(Control control) { return static_cast<std::size_t>(control); }

}  // namespace

// The controls start as the window's do, before the settings are loaded.
ConsoleView::ConsoleView(std::FILE* out, std::FILE* err)
    : out_(out), err_(err), folder_text_(RowOf(Control::kUTFolder).caption) {
    for (const ControlRow& row : ControlRows()) {
        if (row.control) checked_[SlotOf(*row.control)] = row.starts_checked;
    }
}

ConsoleView::~ConsoleView() { std::fflush(out_); }

// A console has no caption, no greyed controls and no list to mirror: the
// form's own exception list is the one copy.
void ConsoleView::SetCaption(const std::string&) {}
void ConsoleView::SetEnabled(Control, bool) {}
void ConsoleView::InsertListEntry(std::size_t, const std::string&) {}
void ConsoleView::InsertListEntries(const std::vector<PlacedName>&) {}
void ConsoleView::DeleteListEntry(std::size_t) {}

bool ConsoleView::IsChecked(Control check_box) { return checked_[SlotOf(check_box)]; }

void ConsoleView::SetChecked(Control check_box, bool checked) {
    checked_[SlotOf(check_box)] = checked;
}

// Lines already written stay on the terminal; a console run has one run only.
void ConsoleView::ClearLog() {}

void ConsoleView::AppendLogLine(const std::string& line) { WriteLine(out_, line); }

void ConsoleView::ShowMessage(MessageKind kind, const std::string& text) {
    last_message_ = kind;
    WriteErrorLine(std::string(CaptionOf(kind)) + ": " + text);
}

void ConsoleView::ShowErrorBox(const std::string& text) {
    error_shown_ = true;
    WriteErrorLine("Stowfold: " + text);
}

// The command line never browses: FOLDER takes the dialog's place.
std::optional<std::string> ConsoleView::ChooseExecutable(const std::string&) {
    return std::nullopt;
}

void ConsoleView::WriteLine(std::FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
}

void ConsoleView::WriteErrorLine(const std::string& line) {
    std::fflush(out_);
    if (!error_preamble_.empty()) WriteLine(err_, std::exchange(error_preamble_, {}));
    WriteLine(err_, line);
    std::fflush(err_);
}

}  // namespace stowfold
