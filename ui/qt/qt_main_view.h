#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/log_menu.h"
#include "ui/main_view.h"
#include "ui/qt/log_pane.h"
#include "ui/qt/window_font.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace stowfold {

// What the window's buttons and the log pane's menu do; main() binds them
// to TMainForm's handlers.
struct MainViewCommands {
    std::function<void()> run;
    std::function<void()> browse;
    std::function<void()> add_exception;
    std::function<void()> remove;
    // The menu's items when it opens, the pane holding a selection or not.
    std::function<std::vector<LogMenuItem>(bool has_selection)> log_menu;
    // One of the menu's extras was chosen (Copy and Select All are the view's).
    std::function<void(LogMenuCommand command)> log_menu_chosen;
};

// The main window on Qt Widgets: the controls of ControlRows(), scaled by
// the screen's logical dots per inch, at a fixed size.
class QtMainView final : public QWidget, public MainView {
  public:
    QtMainView();

    void SetCommands(MainViewCommands commands);
    // Shows the window centred on its screen.
    void ShowCentred();
    // The widget of a control of the MainView interface.
    QWidget* ControlWidget(Control control) const;
    // The log pane's text with every line appended so far.
    QString LogText();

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

  protected:
    // The log pane's menu keys: Shift+F10 and the menu key.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QRect Scaled(int left, int top, int width, int height) const;
    // Opens the log pane's context menu at `at` (global) and carries out
    // the item chosen, if any.
    void OpenLogMenu(const QPoint& at);
    void MakeControls();
    std::vector<CaptionRoom> CaptionRooms() const;
    void SetTabOrder();
    // Qt moves the current item and the edit text when the list changes;
    // the edit text must stay as the user left it.
    void RestoreEditText(const QString& text, int cursor_position);

    double scale_;
    std::array<QWidget*, kControlCount> controls_{};  // indexed by Control
    QLineEdit* folder_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    std::unique_ptr<LogPane> log_;
    QComboBox* exceptions_ = nullptr;
    MainViewCommands commands_;
    // The folder text as last set and as shown: unless the user edits it,
    // FolderText() gives back exactly the bytes that were set.
    std::string folder_bytes_;
    QString folder_shown_;
};

}  // namespace stowfold
