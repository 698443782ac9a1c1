/*
 * Runs the program's real window inside a test and lets the test work it as a user would.
 * WindowTest builds the view, then the form over it, and gives the form a settings store whose
 * keys lie below a random root; the seeding methods write below the same root. A message box
 * request comes back to the fixture, which records it with the state of the window at that moment.
 * A modal dialog blocks the test's thread, so its DialogWatcher must be started before the click
 * that opens it.
 */
#include "tests/win32/window_fixture.h"

#include <chrono>
#include <random>

#include "platform/settings_store_wrapper.h"
#include "ui/win32/ok_box.h"

namespace stowfold::testing {
namespace {

// The registry store, with the key paths moved below `root`.
class PrefixedStore final : public SettingsStoreWrapper {
  public:
    PrefixedStore(std::unique_ptr<SettingsStore> store, std::string root)
        : SettingsStoreWrapper(std::move(store)), root_(std::move(root)) {}

    bool OpenKey(const std::string& path, bool create) override {
        // With the root "Software\X7" the path "Software\Stowfold" opens
        // "Software\X7\Software\Stowfold", the path that ProgramKeyPath gives to Seed. The two
        // must stay alike, or seeded values would lie where the program does not look.
        return SettingsStoreWrapper::OpenKey(root_ + "\\" + path, create);
    }

  private:
    std::string root_;
};

// Creates the key if it is missing, parents included, and sets one value in it. It returns void
// because ASSERT_EQ needs that; a failed create ends Seed but not the test that called it.
void Seed(const std::string& key_path, const std::string& name, DWORD type, const void* data,
          DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // EXPECT rather than ASSERT, so that the key is closed even when the value can't be set.
    EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace

std::vector<std::string> SplitLogLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each round cuts at one break and goes on two characters past it: "a\r\n\r\nb" gives "a",
    // then an empty line, and leaves "b" for the check below.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}

TestKeyStoreFactory::TestKeyStoreFactory() {
    std::random_device entropy;
    // The random number keeps test processes that run at the same time from sharing keys.
    root_ = "Software\\StowfoldWindowTest" + std::to_string(entropy());
}

// WindowTest declares store_ before form_, so the form is destroyed before its keys are deleted
// here.
TestKeyStoreFactory::~TestKeyStoreFactory() { RegDeleteTreeA(HKEY_CURRENT_USER, root_.c_str()); }

std::unique_ptr<SettingsStore> TestKeyStoreFactory::Create() {
    return std::make_unique<PrefixedStore>(MakeHostSettingsStore()->Create(), root_);
}

void TestKeyStoreFactory::SeedDword(const std::string& name, DWORD value) {
    Seed(ProgramKeyPath(), name, REG_DWORD, &value, sizeof value);
}

void TestKeyStoreFactory::SeedString(const std::string& name, const std::string& text) {
    // The size counts the terminating null, which belongs to REG_SZ data.
    Seed(ProgramKeyPath(), name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

namespace {

// The visible dialog of this process with `caption`, or null. Other test
// processes run side by side on the same desktop and open dialogs with the
// same caption, so a search of the whole desktop could find theirs.
HWND OwnDialog(const std::string& caption) {
    struct Search {
        const std::string* caption;
        HWND found = nullptr;
    } search{&caption};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* search = reinterpret_cast<Search*>(parameter);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char class_name[16] = {};
            char text[256] = {};
            GetClassNameA(window, class_name, sizeof class_name);
            GetWindowTextA(window, text, sizeof text);
            if (process != GetCurrentProcessId() || std::string(class_name) != "#32770" ||
                *search->caption != text || !IsWindowVisible(window)) {
                return TRUE;
            }
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

// found_ is declared before thread_ and so is initialised when the thread starts to run.
DialogWatcher::DialogWatcher(std::string caption, std::function<void(HWND dialog)> answer)
    : thread_([this, caption = std::move(caption), answer = std::move(answer)] {
          const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (std::chrono::steady_clock::now() < give_up) {
              HWND dialog = OwnDialog(caption);
              if (dialog != nullptr) {
                  // Set before the answer, because the answer closes the dialog and the test's
                  // thread may then ask found() at once.
                  found_ = true;
                  answer(dialog);
                  return;
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
      }) {}

// Waits until the answer has returned or the 20 seconds are over, so what the answer refers to
// must outlive the watcher.
DialogWatcher::~DialogWatcher() { thread_.join(); }

namespace {

std::string TextOf(HWND window) {
    char text[4096] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

RECT PlaceIn(HWND parent, HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    // Treats the rectangle as two points, its corners, and turns them from screen coordinates (the
    // null window) into the parent's.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

BoxWindow InspectBox(HWND box) {
    BoxWindow seen;
    seen.caption = TextOf(box);
    GetWindowRect(box, &seen.on_screen);
    GetClientRect(box, &seen.client);
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char class_name[32] = {};
        GetClassNameA(child, class_name, sizeof class_name);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (lstrcmpiA(class_name, "Button") == 0) {
            seen.buttons.push_back(TextOf(child));
            seen.ok_is_default = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            seen.ok_place = PlaceIn(box, child);
        } else if ((style & SS_TYPEMASK) == SS_ICON) {
            seen.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
            seen.icon_place = PlaceIn(box, child);
        } else {
            seen.text = TextOf(child);
            seen.text_place = PlaceIn(box, child);
        }
    }
    return seen;
}

void PressOnBox(HWND box, WPARAM key) {
    HWND ok = GetDlgItem(box, IDOK);
    // Posted, not sent, so the watcher's thread does not wait while the box handles the key.
    PostMessageA(ok, WM_KEYDOWN, key, 0);
    PostMessageA(ok, WM_KEYUP, key, 0xC0000001);
}

WindowTest::WindowTest() {
    // The callback reads view_, which is null until make_unique has returned, so it must not be
    // called while the view is being built.
    view_ = std::make_unique<win32::Win32MainView>(
        GetModuleHandleA(nullptr),
        [this](HWND owner, const std::string& text, const win32::BoxLook& look) {
            ShownBox box{look.caption,          text, look.icon,
                         Text(view_->window()), {},   SplitLogLines(Text(Control::kMemo))};
            for (std::size_t i = 0; i < kControlCount; ++i) {
                box.enabled[i] = IsWindowEnabled(view_->control(static_cast<Control>(i)));
            }
            // Recorded before the real box opens, so the entry is there while the box waits for
            // its answer.
            boxes_.push_back(box);
            if (real_boxes_) win32::ShowOkBox(owner, text, look);
        });
    form_ = std::make_unique<TMainForm>(*view_, *file_system_, *locale_, store_);
    view_->SetForm(form_.get());
}

void WindowTest::Type(Control control, const std::string& text) {
    SendMessageA(Handle(control), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string WindowTest::Text(HWND window) const {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    // GetWindowTextLengthA may report more than the text holds, so the string is cut to the count
    // really copied; this drops the terminating null too.
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::vector<std::string> WindowTest::LogLines() const { return SplitLogLines(view_->LogText()); }

std::vector<std::string> WindowTest::ListEntries() const {
    HWND combo = Handle(Control::kComboBoxExceptions);
    std::vector<std::string> entries;
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::string entry(static_cast<std::size_t>(SendMessageA(combo, CB_GETLBTEXTLEN, i, 0)) + 1,
                          '\0');
        entry.resize(static_cast<std::size_t>(
            SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()))));
        entries.push_back(entry);
    }
    return entries;
}

RECT WindowTest::PlaceOf(HWND control, HWND origin) const {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, view_->window(), reinterpret_cast<POINT*>(&rect), 2);
    if (origin != nullptr) {
        // The inner call passes no origin, so the recursion ends after one step. A box at 8,77 in
        // the window with its origin at 0,62 comes out at 8,15.
        const RECT origin_rect = PlaceOf(origin);
        OffsetRect(&rect, -origin_rect.left, -origin_rect.top);
    }
    return rect;
}

std::string WindowTest::MakeGame(const std::vector<std::string>& index_lines) {
    for (const char* folder : {"Cache", "Maps", "Music", "Sounds", "System", "Textures"}) {
        std::filesystem::create_directories(temp_.path() / "UT" / folder);
    }
    std::string index = "[Cache]\r\n";
    for (const std::string& line : index_lines) index += line + "\r\n";
    WriteFileBytes(GamePath("Cache\\cache.ini"), index);
    return (temp_.path() / "UT" / "System").string();
}

std::filesystem::path WindowTest::GamePath(const std::string& relative) const {
    return temp_.path() / "UT" / relative;
}

}  // namespace stowfold::testing
