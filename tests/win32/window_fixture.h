#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "ui/main_form.h"
#include "ui/win32/win32_main_view.h"

namespace stowfold::testing {

// The real registry store, kept below a key of the test's own so that the
// user's settings and other suites are left alone.
class TestKeyStoreFactory final : public SettingsStoreFactory {
  public:
    TestKeyStoreFactory();
    ~TestKeyStoreFactory() override;
    std::unique_ptr<SettingsStore> Create() override;

    // Where the program's "Software\Stowfold" lives for this test.
    std::string ProgramKeyPath() const { return root_ + "\\Software\\Stowfold"; }
    void SeedDword(const std::string& name, DWORD value);
    void SeedString(const std::string& name, const std::string& text);

  private:
    std::string root_;
};

// One box the window showed, with the window's state while it was open.
struct ShownBox {
    std::string caption;
    std::string text;
    LPCSTR icon;
    std::string window_caption;
    std::array<bool, kControlCount> enabled;
    // The lines the log pane itself held, read past the view.
    std::vector<std::string> pane_lines;
};

// The lines of a log pane's text, each ended by "\r\n"; a last line
// without its break is marked "<no line end>".
std::vector<std::string> SplitLogLines(const std::string& text);

// Waits on its own thread, for at most 20 seconds, for a visible dialog
// window (the system's dialogs and the program's boxes) with this caption,
// and hands it to `answer`, which is to close it. The window's thread must
// be in the dialog's modal loop meanwhile.
class DialogWatcher final {
  public:
    DialogWatcher(std::string caption, std::function<void(HWND dialog)> answer);
    ~DialogWatcher();
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    bool found() const { return found_; }

  private:
    std::atomic<bool> found_ = false;
    std::thread thread_;
};

// What one of the program's own message boxes showed: its parts, their
// places in its client area, and its place on the screen.
struct BoxWindow {
    std::string caption;
    std::string text;
    HICON icon = nullptr;
    std::vector<std::string> buttons;
    bool ok_is_default = false;
    RECT on_screen = {};
    RECT client = {};
    RECT text_place = {};
    RECT icon_place = {};
    RECT ok_place = {};
};
// Reads the box from any thread.
BoxWindow InspectBox(HWND box);
// Closes a box as a person pressing the key on its focused OK button would.
void PressOnBox(HWND box, WPARAM key);

// The real window, never shown unless a test shows it, with a form over the
// real file system, the real locale and the registry. Message boxes are
// recorded, then answered at once, or shown for real once a test has set
// real_boxes_.
class WindowTest : public ::testing::Test {
  protected:
    WindowTest();

    HWND Handle(Control control) const { return view_->control(control); }
    void Click(Control button) { SendMessageA(Handle(button), BM_CLICK, 0, 0); }
    void Type(Control control, const std::string& text);
    std::string Text(HWND window) const;
    std::string Text(Control control) const { return Text(Handle(control)); }
    // The log's lines, those still waiting in the view included.
    std::vector<std::string> LogLines() const;
    std::vector<std::string> ListEntries() const;
    // The control's place relative to its parent's client area (GroupBox1's
    // area for the kind boxes, given by `origin`).
    RECT PlaceOf(HWND control, HWND origin = nullptr) const;

    // A game folder with its six folders and an index of these lines.
    std::string MakeGame(const std::vector<std::string>& index_lines);
    std::filesystem::path GamePath(const std::string& relative) const;

    TempDir temp_;
    TestKeyStoreFactory store_;
    std::unique_ptr<FileSystem> file_system_ = MakeHostFileSystem();
    std::unique_ptr<Locale> locale_ = MakeHostLocale();
    std::vector<ShownBox> boxes_;
    bool real_boxes_ = false;
    std::unique_ptr<win32::Win32MainView> view_;
    std::unique_ptr<TMainForm> form_;
};

}  // namespace stowfold::testing
