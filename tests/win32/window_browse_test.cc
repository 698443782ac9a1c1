// Browse through the real file-open dialog, answered by a watcher thread.
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/win32/window_fixture.h"

namespace stowfold::testing {
namespace {

// Waits on its own thread for the dialog "UT System Folder", notes what it
// proposes, then lets `answer` close it.
class DialogWatcher final {
  public:
    explicit DialogWatcher(std::function<void(HWND dialog)> answer)
        : thread_([this, answer = std::move(answer)] {
              const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
              while (std::chrono::steady_clock::now() < give_up) {
                  HWND dialog = FindWindowA("#32770", "UT System Folder");
                  if (dialog != nullptr && IsWindowVisible(dialog)) {
                      char proposed[MAX_PATH] = {};
                      GetDlgItemTextA(dialog, cmb13, proposed, sizeof proposed);
                      proposed_ = proposed;
                      char folder[MAX_PATH] = {};
                      SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder,
                                   reinterpret_cast<LPARAM>(folder));
                      folder_ = folder;
                      found_ = true;
                      answer(dialog);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~DialogWatcher() { thread_.join(); }

    bool found() const { return found_; }
    // The file name and the folder that the dialog showed when it opened.
    std::string proposed() const { return proposed_; }
    std::string folder() const { return folder_; }

  private:
    std::atomic<bool> found_ = false;
    std::string proposed_;
    std::string folder_;
    std::thread thread_;
};

class BrowseTest : public WindowTest {
  protected:
    // Chooses `file` in the dialog, as a person typing its path and pressing OK.
    static std::function<void(HWND)> Choose(const std::string& file) {
        return [file](HWND dialog) {
            SetDlgItemTextA(dialog, cmb13, file.c_str());
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        };
    }
    static void Cancel(HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); }
};

TEST_F(BrowseTest, ChosenExecutableGivesTheSystemFolderAndIsProposedNextTime) {
    const std::filesystem::path system = temp_.path() / "GAMES" / "UT" / "SYSTEM";
    WriteFileBytes(system / "UnrealTournament.exe", "");
    const std::string chosen = (system / "UnrealTournament.exe").string();
    {
        DialogWatcher watcher(Choose(chosen));
        Click(Control::kBtnBrowse);  // returns when the dialog is closed
        ASSERT_TRUE(watcher.found());
        EXPECT_EQ(watcher.proposed(), "UnrealTournament.exe");
    }
    EXPECT_EQ(Text(Control::kUTFolder), system.string());

    DialogWatcher watcher(Cancel);
    Click(Control::kBtnBrowse);
    ASSERT_TRUE(watcher.found());
    EXPECT_EQ(watcher.proposed(), "UnrealTournament.exe");
    EXPECT_EQ(watcher.folder(), system.string()) << "opens on the file chosen before";
    EXPECT_EQ(Text(Control::kUTFolder), system.string()) << "a cancelled dialog changes nothing";
}

}  // namespace
}  // namespace stowfold::testing
