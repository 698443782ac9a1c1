#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "ui/main_view.h"

namespace stowfold {

// The main window as a console: log lines go to `out` as they are logged,
// message boxes and error boxes to `err`. It keeps the controls' values the
// form reads and remembers how the last handler ended, for the exit status.
//
// `out` keeps the buffering its stream was given (the C runtime's: line by
// line on a terminal, in blocks otherwise); what it holds is written out
// before anything goes to `err` and when the view ends, so that the two
// streams together keep the order of events.
class ConsoleView final : public MainView {
  public:
    ConsoleView(std::FILE* out, std::FILE* err);
    ~ConsoleView() override;
    ConsoleView(const ConsoleView&) = delete;
    ConsoleView& operator=(const ConsoleView&) = delete;

    // Sets what the user would type into the edit field of ComboBoxExceptions.
    void SetExceptionEditText(const std::string& text) { exception_edit_text_ = text; }

    // A line written to standard error once, before the first line that goes there.
    void SetErrorPreamble(const std::string& line) { error_preamble_ = line; }

    // True once any error box was shown.
    bool error_shown() const { return error_shown_; }
    // The kind of the last message box shown, if any.
    std::optional<MessageKind> last_message() const { return last_message_; }

    void SetCaption(const std::string& caption) override;
    void SetEnabled(Control control, bool enabled) override;
    std::string FolderText() override { return folder_text_; }
    void SetFolderText(const std::string& text) override { folder_text_ = text; }
    bool IsChecked(Control check_box) override;
    void SetChecked(Control check_box, bool checked) override;
    std::string ExceptionEditText() override { return exception_edit_text_; }
    void InsertListEntry(std::size_t index, const std::string& name) override;
    void InsertListEntries(const std::vector<PlacedName>& entries) override;
    void DeleteListEntry(std::size_t index) override;
    void ClearLog() override;
    void AppendLogLine(const std::string& line) override;
    void ShowMessage(MessageKind kind, const std::string& text) override;
    void ShowErrorBox(const std::string& text) override;
    std::optional<std::string> ChooseExecutable(const std::string& proposed_file) override;

  private:
    void WriteLine(std::FILE* stream, const std::string& line);
    // Writes out what `out` holds first.
    void WriteErrorLine(const std::string& line);

    std::FILE* out_;
    std::FILE* err_;
    std::string folder_text_;
    std::array<bool, kControlCount> checked_{};
    std::string exception_edit_text_;
    std::string error_preamble_;
    bool error_shown_ = false;
    std::optional<MessageKind> last_message_;
};

}  // namespace stowfold
