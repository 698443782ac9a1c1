/*
 * Stands in for the window in tests of the form. A call through the MainView interface is first
 * appended as text to one shared list, then applied to plain members, so a test can check both the
 * order of calls and the state they leave. Because the record comes first, an insert that throws
 * is still on it. Reads such as FolderText and IsChecked are recorded too, while accessors such as
 * enabled() leave no trace.
 */
#include "tests/ui/recording_view.h"

#include "platform/errors.h"
#include "ui/control_rows.h"

namespace stowfold::testing {

RecordingView::RecordingView() : folder_text_(RowOf(Control::kUTFolder).caption) {
    for (const ControlRow& row : ControlRows()) {
        if (row.kind == WidgetKind::kCheckBox) checked_[*row.control] = row.starts_checked;
    }
}

// A control that SetEnabled was never called for counts as enabled, so only changes need an entry
// in the map.
bool RecordingView::enabled(Control control) const {
    const auto found = enabled_.find(control);
    return found == enabled_.end() || found->second;
}

void RecordingView::SetCaption(const std::string& caption) {
    calls_.push_back("SetCaption " + caption);
    caption_ = caption;
}

void RecordingView::SetEnabled(Control control, bool enabled) {
    calls_.push_back(std::string("SetEnabled ") + ControlName(control) + (enabled ? " 1" : " 0"));
    enabled_[control] = enabled;
}

std::string RecordingView::FolderText() {
    calls_.push_back("FolderText");
    return folder_text_;
}

void RecordingView::SetFolderText(const std::string& text) {
    calls_.push_back("SetFolderText " + text);
    folder_text_ = text;
}

bool RecordingView::IsChecked(Control check_box) {
    calls_.push_back(std::string("IsChecked ") + ControlName(check_box));
    return checked_[check_box];
}

void RecordingView::SetChecked(Control check_box, bool checked) {
    calls_.push_back(std::string("SetChecked ") + ControlName(check_box) + (checked ? " 1" : " 0"));
    checked_[check_box] = checked;
}

std::string RecordingView::ExceptionEditText() {
    calls_.push_back("ExceptionEditText");
    return edit_text_;
}

void RecordingView::InsertListEntry(std::size_t index, const std::string& name) {
    calls_.push_back("InsertListEntry " + std::to_string(index) + " " + name);
    if (refuse_inserts_) throw ListError("Unable to insert a line");
    list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(index), name);
}

void RecordingView::InsertListEntries(const std::vector<PlacedName>& entries) {
    // The whole batch is one record: A.u at 0 and C.u at 2 give "InsertListEntries 0 A.u 2 C.u". A
    // refusal throws before the first insert, so the list never holds half a batch.
    std::string call = "InsertListEntries";
    for (const PlacedName& entry : entries)
        call.append(" ").append(std::to_string(entry.index)).append(" ").append(entry.name);
    calls_.push_back(call);
    if (refuse_inserts_) throw ListError("Unable to insert a line");
    // Each index counts the entries this batch has already placed. With B.u in the list, A.u at 0
    // and then C.u at 2 give A.u, B.u, C.u; the 2 is in range only because A.u went in first.
    for (const PlacedName& entry : entries) {
        list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(entry.index),
                     std::string(entry.name));
    }
}

void RecordingView::DeleteListEntry(std::size_t index) {
    calls_.push_back("DeleteListEntry " + std::to_string(index));
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(index));
}

void RecordingView::ClearLog() {
    calls_.push_back("ClearLog");
    log_.clear();
}

void RecordingView::AppendLogLine(const std::string& line) {
    calls_.push_back("AppendLogLine " + line);
    log_.push_back(line);
}

void RecordingView::ShowMessage(MessageKind kind, const std::string& text) {
    calls_.push_back("ShowMessage " + std::string(CaptionOf(kind)) + " " + text);
    messages_.push_back(std::string(CaptionOf(kind)) + ": " + text);
}

void RecordingView::ShowErrorBox(const std::string& text) {
    calls_.push_back("ShowErrorBox " + text);
    error_boxes_.push_back(text);
}

std::optional<std::string> RecordingView::ChooseExecutable(const std::string& proposed_file) {
    calls_.push_back("ChooseExecutable " + proposed_file);
    proposed_files_.push_back(proposed_file);
    // Answers are used up in the order they were queued. An empty queue and a queued nullopt both
    // act as a cancelled dialog.
    if (answers_.empty()) return std::nullopt;
    std::optional<std::string> answer = answers_.front();
    answers_.pop_front();
    return answer;
}

}  // namespace stowfold::testing
