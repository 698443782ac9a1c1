#include "ui/win32/win32_main_view.h"

#include <commctrl.h>

#include <exception>

#include "platform/errors.h"
#include "ui/control_rows.h"
#include "ui/win32/combo_list.h"
#include "ui/win32/native_controls.h"
#include "ui/win32/open_dialog.h"
#include "ui/win32/resources/resource_ids.h"
#include "ui/win32/run_button.h"

namespace stowfold::win32 {
namespace {

constexpr char kWindowClass[] = "StowfoldMainWindow";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr int kRunPictureSize = 16;
// The height of the combo box's drop-down list when it opens, at 96 dpi.
constexpr int kComboListHeight = 160;
// Posted when the first log line starts waiting: the lines reach the pane on
// the next turn of the message loop.
constexpr UINT kFlushLogMessage = WM_APP + 1;

int SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// "MS Sans Serif", 8 points.
HFONT CreateWindowFont(int dpi) {
    return CreateFontA(-MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

HICON LoadIconResource(HINSTANCE instance, int id, int size) {
    return static_cast<HICON>(
        LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXA window_class = {};
    if (GetClassInfoExA(instance, kWindowClass, &window_class)) return;
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconResource(instance, STOWFOLD_ICON_PROGRAM, 32);
    window_class.hIconSm = LoadIconResource(instance, STOWFOLD_ICON_PROGRAM, 16);
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kWindowClass;
    RegisterClassExA(&window_class);
}

// A horizontal sunken rule: a shadow line with a highlight line below it.
void DrawRule(const DRAWITEMSTRUCT& item) {
    RECT line = item.rcItem;
    line.bottom = line.top + 1;
    FillRect(item.hDC, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    OffsetRect(&line, 0, 1);
    FillRect(item.hDC, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
}

std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

}  // namespace

Win32MainView::Win32MainView(HINSTANCE instance, MessageBoxFunction message_box)
    : instance_(instance),
      message_box_(std::move(message_box)),
      dpi_(SystemDpi()),
      font_(CreateWindowFont(dpi_)),
      run_picture_(LoadIconResource(instance, STOWFOLD_ICON_RUN, Scaled(kRunPictureSize))),
      run_disabled_picture_(
          LoadIconResource(instance, STOWFOLD_ICON_RUN_DISABLED, Scaled(kRunPictureSize))) {
    RegisterWindowClass(instance_, WindowProcedure);
    RECT outer = {0, 0, Scaled(kClientWidth), Scaled(kClientHeight)};
    AdjustWindowRectEx(&outer, kWindowStyle, FALSE, 0);
    CreateWindowExA(0, kWindowClass, kProgramTitle, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance_,
                    this);
    if (window_ == nullptr) {
        throw Error("Unable to create the main window (error " + std::to_string(GetLastError()) +
                    ")");
    }
    CreateControls();
    AddHints();
}

Win32MainView::~Win32MainView() {
    if (window_ != nullptr) DestroyWindow(window_);
}

int Win32MainView::Scaled(int pixels_at_96_dpi) const {
    return MulDiv(pixels_at_96_dpi, dpi_, USER_DEFAULT_SCREEN_DPI);
}

RECT Win32MainView::Place(int left, int top, int width, int height) const {
    return {Scaled(left), Scaled(top), Scaled(left + width), Scaled(top + height)};
}

void Win32MainView::CreateControls() {
    // The kind boxes are children of the window, not of the group box: their
    // places are moved by the group box's.
    const DesignRect& group_box = RowOf(Control::kGroupBox1).place;
    for (const ControlRow& row : ControlRows()) {
        int left = row.place.left;
        int top = row.place.top;
        if (row.in_group_box) {
            left += group_box.left;
            top += group_box.top;
        }
        // Edges are scaled, not sizes, so that neighbours keep their gaps.
        const RECT place = Place(left, top, row.place.width, row.place.height);
        const bool is_combo_box = row.kind == WidgetKind::kComboBox;
        const int height = place.bottom - place.top + (is_combo_box ? Scaled(kComboListHeight) : 0);
        const int id = row.control ? ControlIdOf(*row.control) : -1;
        const NativeControl native = NativeControlOf(row);
        HWND control = CreateWindowExA(
            native.ex_style, native.class_name, row.caption, WS_CHILD | WS_VISIBLE | native.style,
            place.left, place.top, place.right - place.left, height, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        if (row.control) controls_[static_cast<std::size_t>(*row.control)] = control;
        if (row.kind == WidgetKind::kCheckBox) SetChecked(*row.control, row.starts_checked);
        if (is_combo_box) FitComboBoxHeight(place.bottom - place.top);
    }
    // No length limit on the folder text, the exception text or the log.
    SendMessageA(control(Control::kUTFolder), EM_SETLIMITTEXT, 0, 0);
    SendMessageA(control(Control::kMemo), EM_SETLIMITTEXT, 0, 0);
    log_ = std::make_unique<LogPane>(control(Control::kMemo));
    log_menu_ = std::make_unique<LogPaneMenu>(
        control(Control::kMemo),
        [this](bool has_selection) {
            // Select All takes in every line.
            log_->Flush();
            return form_ != nullptr ? form_->LogMenu(has_selection) : std::vector<LogMenuItem>{};
        },
        [this](LogMenuCommand command) { ChooseFromLogMenu(command); });
    SendMessageA(control(Control::kComboBoxExceptions), CB_LIMITTEXT, 0, 0);
}

// The closed combo box takes its height from its font: its field is sized so
// that the box is as high as the table says.
void Win32MainView::FitComboBoxHeight(int height) {
    HWND combo = control(Control::kComboBoxExceptions);
    RECT rect;
    GetWindowRect(combo, &rect);
    const int difference = height - (rect.bottom - rect.top);
    const LRESULT field = SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (difference != 0 && field != CB_ERR) {
        SendMessageA(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field + difference);
    }
}

void Win32MainView::AddHints() {
    tooltips_ =
        CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
    auto add_tool = [this](HWND control, const char* hint) {
        TOOLINFOA tool = {};
        tool.cbSize = TTTOOLINFOA_V2_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = const_cast<char*>(hint);
        SendMessageA(tooltips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    };
    for (const ControlRow& row : ControlRows()) {
        const char* hint = ShownHint(row);
        if (!row.control || *hint == '\0') continue;
        HWND control = this->control(*row.control);
        if (row.control == Control::kGroupBox1) {
            // A group box lets the mouse through to the window below it, so
            // its hint is a tool for its area of the main window.
            TOOLINFOA tool = {};
            tool.cbSize = TTTOOLINFOA_V2_SIZE;
            tool.uFlags = TTF_SUBCLASS;
            tool.hwnd = window_;
            tool.uId = static_cast<UINT_PTR>(ControlIdOf(Control::kGroupBox1));
            GetWindowRect(control, &tool.rect);
            MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&tool.rect), 2);
            tool.lpszText = const_cast<char*>(hint);
            SendMessageA(tooltips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
            continue;
        }
        add_tool(control, hint);
        if (row.control == Control::kComboBoxExceptions) {
            // The mouse over the edit field reaches the combo box's inner edit.
            COMBOBOXINFO combo = {};
            combo.cbSize = sizeof combo;
            if (GetComboBoxInfo(control, &combo) && combo.hwndItem != nullptr) {
                add_tool(combo.hwndItem, hint);
            }
        }
    }
}

void Win32MainView::ShowCentred(int show_command) {
    RECT rect;
    GetWindowRect(window_, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window_, show_command);
    UpdateWindow(window_);
    SetFocus(control(Control::kUTFolder));
}

int Win32MainView::RunMessageLoop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageA(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK Win32MainView::WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* view =
            static_cast<Win32MainView*>(reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams);
        view->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* view = reinterpret_cast<Win32MainView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (view == nullptr) return DefWindowProcA(window, message, w, l);
    return view->Handle(message, w, l);
}

LRESULT Win32MainView::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l));
            return 0;
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(l);
            if (item.CtlType == ODT_STATIC) {
                DrawRule(item);
                return TRUE;
            }
            if (item.hwndItem != control(Control::kBtnRun)) break;
            DrawRunButton(item, run_picture_.get(), run_disabled_picture_.get(),
                          Scaled(kRunPictureSize));
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
            // The read-only log pane keeps the colour of a text field.
            if (reinterpret_cast<HWND>(l) == control(Control::kMemo)) {
                HDC dc = reinterpret_cast<HDC>(w);
                SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
                SetBkColor(dc, GetSysColor(COLOR_WINDOW));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
            }
            break;
        case WM_NEXTDLGCTL: {
            // Sent by the multi-line log pane for the tab key.
            HWND next = LOWORD(l) ? reinterpret_cast<HWND>(w)
                                  : GetNextDlgTabItem(window_, GetFocus(), w != 0);
            if (next != nullptr) SetFocus(next);
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(w) == WA_INACTIVE) {
                last_focus_ = GetFocus();
            } else {
                // Focus goes back to the control that had it, as in a dialog,
                // or to the first one that can take it.
                const bool known = last_focus_ != nullptr && IsChild(window_, last_focus_) &&
                                   IsWindowEnabled(last_focus_);
                HWND first = GetNextDlgTabItem(window_, nullptr, FALSE);
                SetFocus(known ? last_focus_ : first);
            }
            return 0;
        case kFlushLogMessage:
            log_->Flush();
            return 0;
        case WM_CLOSE:
            DestroyWindow(window_);
            PostQuitMessage(0);
            return 0;
        case WM_DESTROY:
            window_ = nullptr;
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window_, message, w, l);
}

void Win32MainView::OnCommand(int id, int code, HWND sender) {
    if (id == IDOK && sender == nullptr) {
        // The dialog manager's answer to Enter when the focused control is
        // no default push button (Run, which draws itself, never is one):
        // Enter presses the focused button, as in a dialog.
        sender = GetFocus();
        id = GetDlgCtrlID(sender);
    }
    const bool clicked = code == BN_CLICKED || code == BN_DOUBLECLICKED;
    if (!clicked || sender == nullptr) return;
    for (Control button :
         {Control::kBtnRun, Control::kBtnBrowse, Control::kBtnAddException, Control::kBtnRemove}) {
        // Wine hands BM_CLICK on to a disabled button; a disabled one does nothing.
        if (id == ControlIdOf(button) && IsWindowEnabled(sender)) Click(button);
    }
}

void Win32MainView::ChooseFromLogMenu(LogMenuCommand command) {
    if (form_ == nullptr) return;
    // As for a click: nothing may leave the handler through the system's frames.
    try {
        form_->LogMenuChosen(command);
    } catch (const std::exception& error) {
        ShowErrorBox(TopLevelErrorText(error.what()));
    }
}

void Win32MainView::Click(Control button) {
    if (form_ == nullptr) return;
    // The form shows the program's errors itself; anything else that leaves
    // a handler must not cross the system's frames either.
    try {
        switch (button) {
            case Control::kBtnRun:
                form_->BtnRunClick();
                break;
            case Control::kBtnBrowse:
                form_->BtnBrowseClick();
                break;
            case Control::kBtnAddException:
                form_->BtnAddExceptionClick();
                break;
            case Control::kBtnRemove:
                form_->BtnRemoveClick();
                break;
            default:
                break;
        }
    } catch (const std::exception& error) {
        ShowErrorBox(TopLevelErrorText(error.what()));
    }
    // Disabling Run took the focus from it; once its run has ended it gets
    // the focus back, so that Space or Enter starts the next one.
    HWND run = control(Control::kBtnRun);
    if (button == Control::kBtnRun && IsWindowEnabled(run)) SetFocus(run);
}

void Win32MainView::SetCaption(const std::string& caption) {
    SetWindowTextA(window_, caption.c_str());
}

void Win32MainView::SetEnabled(Control control, bool enabled) {
    EnableWindow(this->control(control), enabled);
}

std::string Win32MainView::FolderText() { return WindowText(control(Control::kUTFolder)); }

void Win32MainView::SetFolderText(const std::string& text) {
    SetWindowTextA(control(Control::kUTFolder), text.c_str());
}

bool Win32MainView::IsChecked(Control check_box) {
    return SendMessageA(control(check_box), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32MainView::SetChecked(Control check_box, bool checked) {
    SendMessageA(control(check_box), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::string Win32MainView::ExceptionEditText() {
    return WindowText(control(Control::kComboBoxExceptions));
}

void Win32MainView::InsertListEntry(std::size_t index, const std::string& name) {
    const LRESULT result = SendMessageA(control(Control::kComboBoxExceptions), CB_INSERTSTRING,
                                        index, reinterpret_cast<LPARAM>(name.c_str()));
    if (result == CB_ERR || result == CB_ERRSPACE) throw ListError("Unable to insert a line");
}

void Win32MainView::InsertListEntries(const std::vector<PlacedName>& entries) {
    if (!InsertComboEntries(control(Control::kComboBoxExceptions), entries)) {
        throw ListError("Unable to insert a line");
    }
}

void Win32MainView::DeleteListEntry(std::size_t index) {
    SendMessageA(control(Control::kComboBoxExceptions), CB_DELETESTRING, index, 0);
}

void Win32MainView::ClearLog() { log_->Clear(); }

void Win32MainView::AppendLogLine(const std::string& line) {
    if (log_->Append(line)) PostMessageA(window_, kFlushLogMessage, 0, 0);
}

std::string Win32MainView::LogText() { return log_->Text(); }

void Win32MainView::ShowMessage(MessageKind kind, const std::string& text) {
    // A modal box lets the window repaint behind it: the log must be whole.
    log_->Flush();
    message_box_(window_, text, LookOf(kind));
}

void Win32MainView::ShowErrorBox(const std::string& text) {
    log_->Flush();
    message_box_(window_, text, TopLevelErrorLook());
}

std::optional<std::string> Win32MainView::ChooseExecutable(const std::string& proposed_file) {
    log_->Flush();
    return ChooseGameExecutable(window_, proposed_file);
}

}  // namespace stowfold::win32
