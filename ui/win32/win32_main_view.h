#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "ui/main_form.h"
#include "ui/main_view.h"
#include "ui/win32/gdi_handles.h"
#include "ui/win32/log_pane.h"
#include "ui/win32/log_pane_menu.h"
#include "ui/win32/message_boxes.h"
#include "ui/win32/ok_box.h"

namespace stowfold::win32 {

// The main window over native Win32 controls. Made hidden, with every
// control of the window; ShowCentred() shows it. Clicks go to the form set
// with SetForm().
class Win32MainView final : public MainView {
  public:
    // Raises Error when the window cannot be made (no display, for example).
    explicit Win32MainView(HINSTANCE instance, MessageBoxFunction message_box = ShowOkBox);
    ~Win32MainView() override;
    Win32MainView(const Win32MainView&) = delete;
    Win32MainView& operator=(const Win32MainView&) = delete;

    void SetForm(TMainForm* form) { form_ = form; }
    // Shows the window centred on the desktop, focus on the first control.
    void ShowCentred(int show_command);
    // Runs the event loop until the window is closed; the exit code.
    int RunMessageLoop();

    HWND window() const { return window_; }
    HWND control(Control control) const { return controls_[static_cast<std::size_t>(control)]; }
    HWND tooltips() const { return tooltips_; }
    // Pixels at the system's dpi for pixels at 96 dpi.
    int Scaled(int pixels_at_96_dpi) const;
    // A rectangle at 96 dpi with its edges scaled to the system's dpi.
    RECT Place(int left, int top, int width, int height) const;
    // The log pane's text, the lines still waiting included.
    std::string LogText();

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
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    void CreateControls();
    void FitComboBoxHeight(int height);
    void AddHints();
    void OnCommand(int id, int code, HWND sender);
    void Click(Control control);
    // An item of the log pane's menu that is the form's.
    void ChooseFromLogMenu(LogMenuCommand command);

    HINSTANCE instance_;
    MessageBoxFunction message_box_;
    int dpi_;
    ScopedFont font_;
    ScopedIcon run_picture_;
    ScopedIcon run_disabled_picture_;
    HWND window_ = nullptr;
    HWND tooltips_ = nullptr;
    HWND last_focus_ = nullptr;
    std::array<HWND, kControlCount> controls_{};
    std::unique_ptr<LogPane> log_;
    std::unique_ptr<LogPaneMenu> log_menu_;
    TMainForm* form_ = nullptr;
};

}  // namespace stowfold::win32
