// A run from the Run button: the busy state, the log, the outcome boxes and
// the top-level error box.
#include <gtest/gtest.h>

#include "tests/win32/window_fixture.h"

namespace stowfold::testing {
namespace {

// Clicks Run on small games built in a temporary folder and checks the window during and after the
// run. Each shown box is recorded with the caption, the enabled controls and the pane's lines of
// that moment, which is how the tests see the busy state after Click has returned. The window is
// busy until the outcome box closes, then idle again, except when an error ends the run. This list
// holds the controls a run switches off.
constexpr std::array<Control, 9> kBusyControls = {
    Control::kBtnRun,         Control::kBtnBrowse,          Control::kChkBoxMaps,
    Control::kChkBoxMusic,    Control::kChkBoxSounds,       Control::kChkBoxSystem,
    Control::kChkBoxTextures, Control::kChkBoxSaveSettings, Control::kUTFolder};
// The exception list, its buttons and the log stay usable during a run, also after one that ended
// in an error.
constexpr std::array<Control, 5> kAlwaysEnabled = {Control::kComboBoxExceptions,
                                                   Control::kBtnAddException, Control::kBtnRemove,
                                                   Control::kMemo, Control::kGroupBox1};

class RunTest : public WindowTest {
  protected:
    // Reads the states recorded when the box was shown, not the live controls, which may be
    // enabled again by now.
    void ExpectBusyWhileShown(const ShownBox& box) {
        EXPECT_EQ(box.window_caption, "Stowfold - running");
        for (Control control : kBusyControls) {
            EXPECT_FALSE(box.enabled[static_cast<std::size_t>(control)]) << Text(control);
        }
        for (Control control : kAlwaysEnabled) {
            EXPECT_TRUE(box.enabled[static_cast<std::size_t>(control)]) << Text(control);
        }
    }

    // Asks the live windows, so it belongs after the click that ran the job has returned.
    void ExpectIdle() {
        EXPECT_EQ(Text(view_->window()), "Stowfold");
        for (Control control : kBusyControls) {
            EXPECT_TRUE(IsWindowEnabled(Handle(control))) << Text(control);
        }
    }
};

TEST_F(RunTest, EachOutcomeShowsItsBoxWhileBusyAndEndsIdle) {
    const struct {
        const char* name;
        bool make_game;
        bool move_fails;
        const char* caption;
        LPCSTR icon;
        const char* text;
    } cases[] = {
        {"done", true, false, "Information", IDI_INFORMATION, "Completed successfully"},
        {"done with errors", true, true, "Warning", IDI_WARNING,
         "Done. Some Errors encountered. See Log for Errors"},
        {"not started", false, false, "Error", IDI_ERROR,
         "Job could not be started. See Log for Errors."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        // Removes the game of the case before, so that the "not started" case really names a
        // folder that does not exist.
        std::filesystem::remove_all(temp_.path() / "UT");
        if (c.make_game) {
            Type(Control::kUTFolder, MakeGame({"K1=DM-Example.unr"}));
            WriteFileBytes(GamePath("Cache\\K1.uxx"), "map");
            // The name is taken in another spelling. File names here ignore case, so moving K1 to
            // DM-Example.unr fails and the run ends with errors.
            if (c.move_fails) WriteFileBytes(GamePath("Maps\\dm-example.UNR"), "other");
        } else {
            Type(Control::kUTFolder, (temp_.path() / "UT" / "System").string());
        }
        Click(Control::kBtnRun);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].caption, c.caption);
        EXPECT_EQ(boxes_[0].icon, c.icon);
        EXPECT_EQ(boxes_[0].text, c.text);
        ExpectBusyWhileShown(boxes_[0]);
        ExpectIdle();
    }
}

// The first run moves the map out of the cache and the second has no line for it. The refused
// texture stays behind and is tried again, giving the same error. Seven lines and then six also
// show that the second run starts from an empty pane.
TEST_F(RunTest, LogShowsTheRunsLinesAndASecondRunClearsIt) {
    Type(Control::kUTFolder, MakeGame({"K1=DM-Example.unr", "K2=Sky.utx"}));
    WriteFileBytes(GamePath("Cache\\K1.uxx"), "map");
    WriteFileBytes(GamePath("Cache\\K2.uxx"), "texture");
    WriteFileBytes(GamePath("Textures\\Sky.utx"), "already there");
    Click(Control::kBtnRun);
    const std::vector<std::string> first = {
        "------------------",
        "Processing files.....",
        "Map: DM-Example.unr - copied",
        "Textures: Sky.utx - error (file exists)",
        "Done",
        "------------------",
        " ",
    };
    EXPECT_EQ(LogLines(), first);
    EXPECT_EQ(ReadFileBytes(GamePath("Maps\\DM-Example.unr")), "map");

    Click(Control::kBtnRun);
    const std::vector<std::string> second = {
        "------------------",
        "Processing files.....",
        "Textures: Sky.utx - error (file exists)",
        "Done",
        "------------------",
        " ",
    };
    EXPECT_EQ(LogLines(), second);
}

TEST_F(RunTest, LinesLoggedBeforeTheOutcomeBoxAreInThePaneWhileItIsOpen) {
    Type(Control::kUTFolder, MakeGame({"K1=DM-Example.unr"}));
    WriteFileBytes(GamePath("Cache\\K1.uxx"), "map");
    Click(Control::kBtnRun);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Completed successfully");
    // The closing dashes and the blank line are absent because they are logged only after the box
    // has closed.
    const std::vector<std::string> before_box = {
        "------------------",
        "Processing files.....",
        "Map: DM-Example.unr - copied",
        "Done",
    };
    EXPECT_EQ(boxes_[0].pane_lines, before_box);
}

// The run's box is the program's own, in the middle of the screen wherever
// the window stands; the window moved aside, the log pane is in view beside
// it, holding the run's lines.
TEST_F(RunTest, RunsBoxSitsMidScreenWithTheLogPaneBesideIt) {
    Type(Control::kUTFolder, MakeGame({"K1=DM-Example.unr"}));
    WriteFileBytes(GamePath("Cache\\K1.uxx"), "map");
    // Brings up a real message box, so Click does not return until someone answers it; the watcher
    // has to be in place first.
    real_boxes_ = true;
    view_->ShowCentred(SW_SHOW);
    // Puts the window in the corner. A box centred on its window would now sit away from the
    // middle of the screen and fail below.
    SetWindowPos(view_->window(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    BoxWindow seen;
    RECT log_pane = {};
    bool log_pane_visible = false;
    std::string log_text;
    {
        // Only collects measurements while the box is open and then presses Return, without which
        // the click would hang. The comparisons follow once the box is gone.
        DialogWatcher watcher("Information", [&](HWND box) {
            seen = InspectBox(box);
            GetWindowRect(Handle(Control::kMemo), &log_pane);
            log_pane_visible = IsWindowVisible(Handle(Control::kMemo));
            log_text = Text(Control::kMemo);
            PressOnBox(box, VK_RETURN);
        });
        Click(Control::kBtnRun);
        ASSERT_TRUE(watcher.found());
    }
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Left plus right is twice the centre, which avoids halving. A work area from 0 to 1920 gives
    // 1920, and a box from 800 to 1121 gives 1921: half a pixel off, still accepted.
    EXPECT_NEAR(seen.on_screen.left + seen.on_screen.right, work.left + work.right, 1);
    EXPECT_NEAR(seen.on_screen.top + seen.on_screen.bottom, work.top + work.bottom, 1);
    RECT overlap;
    // IntersectRect returns zero when the two rectangles share no area, so the box hides no part
    // of the pane.
    EXPECT_FALSE(IntersectRect(&overlap, &seen.on_screen, &log_pane));
    EXPECT_TRUE(log_pane_visible);
    EXPECT_EQ(SplitLogLines(log_text),
              std::vector<std::string>({"------------------", "Processing files.....",
                                        "Map: DM-Example.unr - copied", "Done"}));
}

TEST_F(RunTest, ErrorEndingARunIsShownAndLeavesTheWindowBusy) {
    Type(Control::kUTFolder, MakeGame({"K1=DM-Example.unr"}));
    // A read-only file under this name makes the run fail with an error that ends it, rather than
    // one that is logged for a single file.
    WriteFileBytes(GamePath("Cache\\cache.new"), "held");
    ASSERT_TRUE(
        SetFileAttributesA(GamePath("Cache\\cache.new").string().c_str(), FILE_ATTRIBUTE_READONLY));
    Click(Control::kBtnRun);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Stowfold");
    EXPECT_EQ(boxes_[0].icon, IDI_ERROR);
    EXPECT_EQ(boxes_[0].text, "File access denied.");
    // The error skips the return to idle: the caption and the disabled controls stay as they were
    // during the run.
    EXPECT_EQ(Text(view_->window()), "Stowfold - running");
    for (Control control : kBusyControls) EXPECT_FALSE(IsWindowEnabled(Handle(control)));

    // Wine passes BM_CLICK on to a disabled button: the window must not start a run.
    Click(Control::kBtnRun);
    EXPECT_EQ(boxes_.size(), 1u);

    Type(Control::kComboBoxExceptions, "Botpack.u");
    Click(Control::kBtnAddException);
    EXPECT_EQ(ListEntries(), std::vector<std::string>{"Botpack.u"});
    // DeleteFile refuses a read-only file, so the attribute is taken off again before the test
    // ends.
    SetFileAttributesA(GamePath("Cache\\cache.new").string().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(RunTest, RunReadsTheKindBoxesAndTheRepeatedNameJoinsTheList) {
    // K1 and K2 carry the same name in different case, which puts it in the exception list once,
    // in lower case. K3 is music, the kind switched off below.
    Type(Control::kUTFolder, MakeGame({"K1=DM-A.unr", "K2=dm-a.UNR", "K3=Music.umx"}));
    for (const char* key : {"K1", "K2", "K3"}) {
        WriteFileBytes(GamePath(std::string("Cache\\") + key + ".uxx"), key);
    }
    view_->SetChecked(Control::kChkBoxMusic, false);
    Click(Control::kBtnRun);
    EXPECT_EQ(ListEntries(), std::vector<std::string>{"dm-a.unr"});
    EXPECT_TRUE(std::filesystem::exists(GamePath("Cache\\K3.uxx")));
    // The three entries are still listed with their spelling, the repeated names as well as the
    // unticked kind.
    EXPECT_EQ(ReadFileBytes(GamePath("Cache\\cache.ini")),
              "[Cache]\r\nK1=DM-A.unr\r\nK2=dm-a.UNR\r\nK3=Music.umx\r\n");
}

}  // namespace
}  // namespace stowfold::testing
