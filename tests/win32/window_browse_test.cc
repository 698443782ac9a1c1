// Browse through the real file-open dialog, answered by a watcher thread.
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <functional>

#include "tests/win32/window_fixture.h"

namespace stowfold::testing {
namespace {

// What the file-open dialog showed when it opened: the file name it
// proposed and the folder it opened in.
struct DialogStart {
    std::string proposed;
    std::string folder;
};

DialogStart StartOf(HWND dialog) {
    char proposed[MAX_PATH] = {};
    GetDlgItemTextA(dialog, cmb13, proposed, sizeof proposed);
    char folder[MAX_PATH] = {};
    SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    return {proposed, folder};
}

constexpr char kDialogCaption[] = "UT System Folder";

class BrowseTest : public WindowTest {
  protected:
    // Notes where the dialog opened, then chooses `file` in it, as a person
    // typing its path and pressing OK.
    std::function<void(HWND)> Choose(const std::string& file) {
        return [this, file](HWND dialog) {
            start_ = StartOf(dialog);
            SetDlgItemTextA(dialog, cmb13, file.c_str());
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        };
    }
    // Notes where the dialog opened, then cancels it.
    std::function<void(HWND)> Cancel() {
        return [this](HWND dialog) {
            start_ = StartOf(dialog);
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        };
    }

    DialogStart start_;
};

TEST_F(BrowseTest, ChosenExecutableGivesTheSystemFolderAndIsProposedNextTime) {
    const std::filesystem::path system = temp_.path() / "GAMES" / "UT" / "SYSTEM";
    WriteFileBytes(system / "UnrealTournament.exe", "");
    const std::string chosen = (system / "UnrealTournament.exe").string();
    {
        DialogWatcher watcher(kDialogCaption, Choose(chosen));
        Click(Control::kBtnBrowse);  // returns when the dialog is closed
        ASSERT_TRUE(watcher.found());
        EXPECT_EQ(start_.proposed, "UnrealTournament.exe");
    }
    EXPECT_EQ(Text(Control::kUTFolder), system.string());

    DialogWatcher watcher(kDialogCaption, Cancel());
    Click(Control::kBtnBrowse);
    ASSERT_TRUE(watcher.found());
    EXPECT_EQ(start_.proposed, "UnrealTournament.exe");
    EXPECT_EQ(start_.folder, system.string()) << "opens on the file chosen before";
    EXPECT_EQ(Text(Control::kUTFolder), system.string()) << "a cancelled dialog changes nothing";
}

TEST_F(BrowseTest, DialogOpensInTheFolderThatTheTextNames) {
    const std::filesystem::path system = temp_.path() / "Games" / "UT" / "System";
    std::filesystem::create_directories(system);
    Type(Control::kUTFolder, system.string());
    {
        DialogWatcher watcher(kDialogCaption, Cancel());
        Click(Control::kBtnBrowse);
        ASSERT_TRUE(watcher.found());
    }
    EXPECT_EQ(start_.folder, system.string());
    EXPECT_EQ(start_.proposed, "UnrealTournament.exe");

    Type(Control::kUTFolder, (system / "Missing").string());
    DialogWatcher watcher(kDialogCaption, Cancel());
    Click(Control::kBtnBrowse);
    ASSERT_TRUE(watcher.found());
    EXPECT_NE(start_.folder, (system / "Missing").string());
    EXPECT_EQ(start_.proposed, "UnrealTournament.exe");
}

TEST_F(BrowseTest, EnterOnTheFocusedBrowseOpensTheDialog) {
    view_->ShowCentred(SW_SHOW);
    SetForegroundWindow(view_->window());
    SetFocus(Handle(Control::kBtnBrowse));
    DialogWatcher watcher(kDialogCaption, Cancel());
    MSG enter = {Handle(Control::kBtnBrowse), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(IsDialogMessageA(view_->window(), &enter));
    EXPECT_TRUE(watcher.found());
}

}  // namespace
}  // namespace stowfold::testing
