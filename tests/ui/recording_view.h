#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/main_view.h"

namespace stowfold::testing {

// A MainView that records every call in order, as text such as
// "SetEnabled BtnRun 0", and keeps the controls' values as a window would.
class RecordingView final : public MainView {
  public:
    RecordingView();

    // Every call so far, in order; Forget() drops them.
    const std::vector<std::string>& calls() const { return calls_; }
    void Forget() { calls_.clear(); }

    // What the controls hold now.
    const std::vector<std::string>& list() const { return list_; }
    const std::vector<std::string>& log() const { return log_; }
    const std::string& caption() const { return caption_; }
    bool enabled(Control control) const;
    const std::vector<std::string>& error_boxes() const { return error_boxes_; }
    const std::vector<std::string>& messages() const { return messages_; }
    const std::vector<std::string>& proposed_files() const { return proposed_files_; }

    // What the user does: the edit text of ComboBoxExceptions, the next
    // answers of the file-open dialog (none: cancelled), and a list control
    // that runs out of room for new entries.
    void SetExceptionEditText(const std::string& text) { edit_text_ = text; }
    void QueueDialogAnswer(std::optional<std::string> answer) { answers_.push_back(answer); }
    void RefuseInserts(bool refuse) { refuse_inserts_ = refuse; }

    void SetCaption(const std::string& caption) override;
    void SetEnabled(Control control, bool enabled) override;
    std::string FolderText() override;
    void SetFolderText(const std::string& text) override;
    bool IsChecked(Control check_box) override;
    void SetChecked(Control check_box, bool checked) override;
    std::string ExceptionEditText() override;
    void InsertListEntry(std::size_t index, const std::string& name) override;
    void InsertListEntries(const std::vector<PlacedName>& entries) override;
    void DeleteListEntry(std::size_t index) override;
    void ClearLog() override;
    void AppendLogLine(const std::string& line) override;
    void ShowMessage(MessageKind kind, const std::string& text) override;
    void ShowErrorBox(const std::string& text) override;
    std::optional<std::string> ChooseExecutable(const std::string& proposed_file) override;

  private:
    std::vector<std::string> calls_;
    std::string caption_ = kProgramTitle;
    std::map<Control, bool> enabled_;
    // The check boxes and the folder text start as the window's do.
    std::map<Control, bool> checked_;
    std::string folder_text_;
    std::string edit_text_;
    std::vector<std::string> list_;
    std::vector<std::string> log_;
    std::vector<std::string> messages_;
    std::vector<std::string> error_boxes_;
    std::vector<std::string> proposed_files_;
    std::deque<std::optional<std::string>> answers_;
    bool refuse_inserts_ = false;
};

}  // namespace stowfold::testing
