// The log pane's context menu: opened by the keys and the right button, its
// edit commands, and the window's extras (preview, undo, the package check).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "tests/support/journal_folder.h"
#include "tests/support/tree_snapshot.h"
#include "tests/win32/window_fixture.h"

namespace stowfold::testing {
namespace {

// What a menu showed: each item's text, with " [off]" for a disabled one and
// " [x]" for a checked one, and "--" for a separator.
using SeenMenu = std::vector<std::string>;

// This process's visible popup menu, or null.
HWND OwnPopupMenu() {
    HWND menu = nullptr;
    // Passing the last handle back in continues the search behind it, so menus of other processes
    // and hidden ones are stepped over. "#32768" is the system's window class for menus.
    while ((menu = FindWindowExA(nullptr, menu, "#32768", nullptr)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(menu, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(menu)) return menu;
    }
    return nullptr;
}

// Reads the items by position, since separators have no command of their own to look them up by.
SeenMenu ItemsOf(HMENU menu) {
    SeenMenu items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        // Filled in anew for each item because GetMenuItemInfoA overwrites cch with the length of
        // the text it returned.
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            items.push_back("--");
            continue;
        }
        std::string item = text;
        // A greyed and checked item would read "text [off] [x]"; expected lists must use this
        // order.
        if (info.fState & MFS_GRAYED) item += " [off]";
        if (info.fState & MFS_CHECKED) item += " [x]";
        items.push_back(item);
    }
    return items;
}

// On its own thread, answers every popup menu of this process that opens
// while it lives: records its items, then types `character` into it (an
// item's accelerator), or presses Escape when it is 0.
class MenuWatcher {
  public:
    // The thread polls every 10 ms, so the watcher has to exist before the menu is opened. Opening
    // a popup menu holds up the calling thread until it closes, which is why the answer must come
    // from another one.
    explicit MenuWatcher(char character)
        : thread_([this, character] {
              while (!stop_) {
                  HWND menu = OwnPopupMenu();
                  if (menu == nullptr) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                      continue;
                  }
                  // The menu's window returns its HMENU for MN_GETHMENU. The items are read before
                  // the answer is posted, so a record shows the menu as it opened, not the effect
                  // of the choice.
                  const auto items =
                      ItemsOf(reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0)));
                  {
                      const std::lock_guard<std::mutex> lock(mutex_);
                      seen_.push_back(items);
                  }
                  if (character != 0) {
                      PostMessageA(menu, WM_CHAR, static_cast<WPARAM>(character), 0);
                  } else {
                      PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
                  }
                  // Waits for the answered menu to go away; otherwise the next poll would record
                  // the same menu again and the counts of one would fail.
                  while (!stop_ && IsWindow(menu) && IsWindowVisible(menu)) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  }
              }
          }) {}
    ~MenuWatcher() { Stop(); }
    MenuWatcher(const MenuWatcher&) = delete;
    MenuWatcher& operator=(const MenuWatcher&) = delete;

    // Ends the watch; the menus seen until then.
    std::vector<SeenMenu> Stop() {
        stop_ = true;
        // After the join no other thread touches seen_, so it is returned without the lock. The
        // destructor calls Stop again and then finds nothing to join.
        if (thread_.joinable()) thread_.join();
        return seen_;
    }

  private:
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::vector<SeenMenu> seen_;
    // Declared last because members are built in this order: the thread starts running at once and
    // uses the three members above.
    std::thread thread_;
};

// The menu with nothing selected in the pane and the package check off. Tests compare against the
// whole list, so a new or moved item has to be entered here.
const SeenMenu kIdleMenu = {"&Copy [off]",
                            "Select &All",
                            "--",
                            "&Preview run",
                            "&Undo last run",
                            "--",
                            "Check package &versions"};

// Gives the window a form that can undo, then opens the log pane's menu by keyboard or mouse and
// answers it from a MenuWatcher. Choose joins the two halves: the watcher starts, the key press
// opens the menu and returns once it has closed, and Stop hands back what was seen. The tests
// check both that record and the effect of the chosen command.
class LogMenuTest : public WindowTest {
  protected:
    LogMenuTest() {
        // The window keeps undo journals, in a folder of the test's own.
        form_ =
            std::make_unique<TMainForm>(*view_, *file_system_, *locale_, store_, journals_.get());
        // The assignment above destroyed the fixture's former form, so the view must get the new
        // one before FormCreate or a click can reach it.
        view_->SetForm(form_.get());
        form_->FormCreate();
        view_->ShowCentred(SW_SHOW);
        SetForegroundWindow(view_->window());
    }

    // A key pressed and released on the log pane, through the dialog manager
    // as the program's message loop hands it on; with Shift held for F10.
    void PressOnPane(WPARAM key) {
        HWND pane = Handle(Control::kMemo);
        SetFocus(pane);
        const bool system_key = key == VK_F10;
        // Only this thread's key table is changed, which is where a handler's question whether
        // Shift is down gets its answer. The physical keyboard is not involved.
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = system_key ? 0x80 : 0;
        SetKeyboardState(keys);
        const UINT down_message = system_key ? WM_SYSKEYDOWN : WM_KEYDOWN;
        const UINT up_message = system_key ? WM_SYSKEYUP : WM_KEYUP;
        MSG down = {pane, down_message, key, 0, 0, {}};
        // The top two bits of the last parameter mark a key that was down and is now released; the
        // low 1 is the repeat count.
        MSG up = {pane, up_message, key, 0xC0000001, 0, {}};
        IsDialogMessageA(view_->window(), &down);
        IsDialogMessageA(view_->window(), &up);
        // Shift is let go again, or later input on this thread would count as shifted.
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    }

    // Shift+F10 on the pane, the menu answered with `character`.
    std::vector<SeenMenu> Choose(char character) {
        MenuWatcher watcher(character);
        PressOnPane(VK_F10);
        return watcher.Stop();
    }

    // A map that moves and a texture whose name is taken.
    void MakeSmallGame() {
        Type(Control::kUTFolder, MakeGame({"K1=DM-Example.unr", "K2=Sky.utx"}));
        WriteFileBytes(GamePath("Cache\\K1.uxx"), "map");
        WriteFileBytes(GamePath("Cache\\K2.uxx"), "texture");
        // K2 is listed as Sky.utx, and this file already holds that name, so the run reports an
        // error for it and leaves "installed" in place.
        WriteFileBytes(GamePath("Textures\\Sky.utx"), "installed");
    }

    // Tells whether the program's registry key is there at all. These tests seed nothing, so the
    // key appears only when settings are saved.
    bool StoreKeyExists() {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, store_.ProgramKeyPath().c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }

    // Declared before the store, so that the test's folder is set up by the time the store is
    // made.
    ScopedJournalFolder journal_folder_;
    std::unique_ptr<JournalStore> journals_ = MakeHostJournalStore();
};

TEST_F(LogMenuTest, EachMenuKeyOpensTheMenuOnceOnTheLogPane) {
    for (WPARAM key : {WPARAM{VK_F10}, WPARAM{VK_APPS}}) {
        SCOPED_TRACE(key == VK_F10 ? "Shift+F10" : "menu key");
        MenuWatcher watcher(0);
        PressOnPane(key);
        const std::vector<SeenMenu> seen = watcher.Stop();
        // Both the press and the release are sent, so a menu that opened on each of them would be
        // counted twice here.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], kIdleMenu);
        EXPECT_EQ(GetFocus(), Handle(Control::kMemo));
    }
}

TEST_F(LogMenuTest, RightButtonMenuSelectsAllAndCopiesTheLog) {
    Type(Control::kUTFolder, MakeGame({}));
    Click(Control::kBtnRun);
    HWND pane = Handle(Control::kMemo);
    // Presses and releases at one point inside the pane; the menu has been answered by the time
    // the second call returns.
    const auto right_click = [&](char character) {
        MenuWatcher watcher(character);
        SendMessageA(pane, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
        SendMessageA(pane, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
        return watcher.Stop();
    };
    ASSERT_EQ(right_click('a').size(), 1u);
    // 'a' chose Select All from the first menu, so this second one must offer Copy enabled; its
    // 'c' then does the copying.
    const std::vector<SeenMenu> with_selection = right_click('c');
    ASSERT_EQ(with_selection.size(), 1u);
    EXPECT_EQ(with_selection[0].at(0), "&Copy");

    ASSERT_TRUE(OpenClipboard(view_->window()));
    HANDLE data = GetClipboardData(CF_TEXT);
    // The handle belongs to the clipboard, so the text is copied into a string before unlocking
    // and closing.
    const std::string copied = data != nullptr ? static_cast<const char*>(GlobalLock(data)) : "";
    if (data != nullptr) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(copied, Text(Control::kMemo));
}

TEST_F(LogMenuTest, PreviewLeavesTheTreeAndTheStoreAndShowsTheDryRun) {
    MakeSmallGame();
    // With this box ticked a real run would save its settings. The preview must not, which the
    // missing registry key shows before and after.
    view_->SetChecked(Control::kChkBoxSaveSettings, true);
    const TreeSnapshot tree = SnapshotOf(temp_.path() / "UT");
    ASSERT_FALSE(StoreKeyExists());

    ASSERT_EQ(Choose('p').size(), 1u);

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Warning");
    EXPECT_EQ(boxes_[0].icon, IDI_WARNING);
    EXPECT_EQ(boxes_[0].text, "Dry run: Done. Some Errors encountered. See Log for Errors");
    EXPECT_EQ(boxes_[0].window_caption, "Stowfold - running");
    // The preview counts as a run for the window: the Run button is off while its box is open.
    EXPECT_FALSE(boxes_[0].enabled[static_cast<std::size_t>(Control::kBtnRun)]);
    const std::vector<std::string> log = {
        "------------------",
        "Processing files.....",
        "Map: DM-Example.unr - copied",
        "Textures: Sky.utx - error (file exists)",
        "Done",
        "------------------",
        " ",
    };
    EXPECT_EQ(LogLines(), log);
    EXPECT_EQ(SnapshotOf(temp_.path() / "UT"), tree);
    EXPECT_FALSE(StoreKeyExists());
    EXPECT_EQ(Text(view_->window()), "Stowfold");
    EXPECT_TRUE(IsWindowEnabled(Handle(Control::kBtnRun)));

    // The real run logs what the preview showed.
    Click(Control::kBtnRun);
    EXPECT_EQ(LogLines(), log);
}

TEST_F(LogMenuTest, UndoPutsTheTreeBackAndThenHasNothingToUndo) {
    MakeSmallGame();
    const TreeSnapshot tree = SnapshotOf(temp_.path() / "UT");
    Click(Control::kBtnRun);
    // Makes sure the run changed something; without that, finding the old tree after the undo
    // would prove nothing.
    ASSERT_NE(SnapshotOf(temp_.path() / "UT"), tree);
    // Drops the run's own box, so that index 0 below is the undo's.
    boxes_.clear();

    ASSERT_EQ(Choose('u').size(), 1u);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Information");
    EXPECT_EQ(boxes_[0].text, "Last run undone");
    EXPECT_EQ(boxes_[0].window_caption, "Stowfold - running");
    // Only the map is named, because the texture was refused and never moved. The run's lines are
    // gone from the pane.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"------------------", "Map: DM-Example.unr - restored",
                                        "------------------", " "}));
    EXPECT_EQ(SnapshotOf(temp_.path() / "UT"), tree);
    EXPECT_TRUE(IsWindowEnabled(Handle(Control::kBtnRun)));

    // The first undo used up the one run on record, so a second one has nothing left and says so.
    ASSERT_EQ(Choose('u').size(), 1u);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].caption, "Information");
    EXPECT_EQ(boxes_[1].text, "Nothing to undo");
}

TEST_F(LogMenuTest, CheckMarkChangesTheNextRunAndIsSavedByItsSaveStep) {
    Type(Control::kUTFolder, MakeGame({"K1=DM-Example.unr"}));
    // With the check off, files with such made-up contents are moved like others, as "map" is in
    // the tests above. The refusal below therefore comes from the check mark.
    WriteFileBytes(GamePath("Cache\\K1.uxx"), "not a package");

    ASSERT_EQ(Choose('v').size(), 1u);
    // Opens the menu again only to read it; 0 makes the watcher press Escape, so the mark is not
    // switched back.
    const std::vector<SeenMenu> after = Choose(0);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].back(), "Check package &versions [x]");

    view_->SetChecked(Control::kChkBoxSaveSettings, true);
    Click(Control::kBtnRun);
    // Index 2 is the first file's line, after the dashes and "Processing files.....".
    EXPECT_EQ(LogLines().at(2), "Map: DM-Example.unr - error (damaged package)");
    EXPECT_TRUE(std::filesystem::exists(GamePath("Cache\\K1.uxx")));
    // Starts at 2, which is neither off nor on, so a value that was never read cannot pass for a
    // saved one.
    DWORD saved = 2;
    DWORD size = sizeof saved;
    ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, store_.ProgramKeyPath().c_str(), "CheckPackages",
                           RRF_RT_REG_DWORD, nullptr, &saved, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(saved, 1u);
}

}  // namespace
}  // namespace stowfold::testing
