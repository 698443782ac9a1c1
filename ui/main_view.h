#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/exception_list.h"
#include "core/message_kind.h"

namespace stowfold {

// The controls of the main window that the form's logic reads and sets.
enum class Control {
    kUTFolder,
    kBtnBrowse,
    kMemo,
    kGroupBox1,
    kChkBoxMaps,
    kChkBoxTextures,
    kChkBoxSounds,
    kChkBoxMusic,
    kChkBoxSystem,
    kBtnRun,
    kChkBoxSaveSettings,
    kComboBoxExceptions,
    kBtnAddException,
    kBtnRemove,
};
inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::kBtnRemove) + 1;

// The toolkit side of the main window. TMainForm holds the logic and calls
// these; a Qt view, a Win32 view, a console view and a test's recording view
// implement them. None of them raises, except InsertListEntry and
// InsertListEntries.
class MainView {
public:
    virtual ~MainView() = default;

    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetEnabled(Control control, bool enabled) = 0;

    virtual std::string FolderText() = 0;
    virtual void SetFolderText(const std::string& text) = 0;
    virtual bool IsChecked(Control check_box) = 0;
    virtual void SetChecked(Control check_box, bool checked) = 0;

    // The edit text of ComboBoxExceptions.
    virtual std::string ExceptionEditText() = 0;
    // Mirrors the exception list in the drop-down list. Raises ListError
    // "Unable to insert a line" when the control cannot take the entry.
    virtual void InsertListEntry(std::size_t index, const std::string& name) = 0;
    // Mirrors a batch of new entries in one update of the list: each with its
    // index in the list after the batch, in ascending order of index. All or
    // nothing: raises ListError "Unable to insert a line", the list as it was,
    // when the control cannot take them all.
    virtual void InsertListEntries(const std::vector<PlacedName>& entries) = 0;
    virtual void DeleteListEntry(std::size_t index) = 0;

    virtual void ClearLog() = 0;
    virtual void AppendLogLine(const std::string& line) = 0;

    // A modal box with one OK button; returns when it is closed.
    virtual void ShowMessage(MessageKind kind, const std::string& text) = 0;
    // The top-level error box: caption "Stowfold", stop icon, one OK button.
    virtual void ShowErrorBox(const std::string& text) = 0;

    // The file-open dialog "UT System Folder" proposing `proposed_file`.
    // The full path of the chosen file, or none when cancelled.
    virtual std::optional<std::string> ChooseExecutable(const std::string& proposed_file) = 0;
};

}  // namespace stowfold
