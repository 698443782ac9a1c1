#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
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
    UINT type;
    std::string window_caption;
    std::array<bool, kControlCount> enabled;
    // The lines the log pane itself held, read past the view.
    std::vector<std::string> pane_lines;
};

// The lines of a log pane's text, each ended by "\r\n"; a last line
// without its break is marked "<no line end>".
std::vector<std::string> SplitLogLines(const std::string& text);

// The real window, never shown unless a test shows it, with a form over the
// real file system, the real locale and the registry. Message boxes are
// answered at once and recorded.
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
    std::unique_ptr<win32::Win32MainView> view_;
    std::unique_ptr<TMainForm> form_;
};

}  // namespace stowfold::testing
