/*
 * Clicks Run on a form over a temporary game folder and checks the recorded calls, the log, the
 * boxes and the files left on disk. Each test stores full settings before the form is created, so
 * no first-start save mixes into the run. Runs that end normally must give the controls back,
 * while an I/O error must leave them disabled and show only the error box. Tests that need their
 * own view or file system build the form by hand instead of using StartedForm.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/support/faulty_file_system.h"
#include "tests/ui/form_fixture.h"

namespace stowfold::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Flattens the groups in the order given, so {{a}, {b, c}} becomes a, b, c and can be compared
// with one recorded sequence.
std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The controls a run disables while it is busy.
const Control kBusyControls[] = {
    Control::kBtnRun,         Control::kBtnBrowse,          Control::kChkBoxMaps,
    Control::kChkBoxMusic,    Control::kChkBoxSounds,       Control::kChkBoxSystem,
    Control::kChkBoxTextures, Control::kChkBoxSaveSettings, Control::kUTFolder};

using RunFormTest = FormTest;

TEST_F(RunFormTest, BusyStateFramesTheRunInItsOrder) {
    StoreAllValues();
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");
    StartedForm().BtnRunClick();

    // The whole sequence is compared, so an extra, missing or moved effect fails. The controls are
    // disabled before the log is cleared and enabled again only after the caption is back.
    EXPECT_EQ(
        Effects(view_.calls()),
        Concat({BusyControlCalls(false),
                {"ClearLog", "SetCaption Stowfold - running", "AppendLogLine ------------------",
                 "AppendLogLine Processing files.....", "AppendLogLine Map: DM-A.unr - copied",
                 "AppendLogLine Done", "ShowMessage Information Completed successfully",
                 "AppendLogLine ------------------", "AppendLogLine  ", "SetCaption Stowfold"},
                BusyControlCalls(true)}));
    EXPECT_TRUE(game_.Holds("Maps/DM-A.unr"));
    // The line of the moved package has left the index, and only the header remains.
    EXPECT_EQ(game_.ReadIndex(), "[Cache]\r\n");
}

// Whatever the outcome of a run that ends normally, the window is idle again.
TEST_F(RunFormTest, EveryNormalOutcomeLeavesTheWindowIdle) {
    struct Case {
        const char* name;
        std::function<void(const SampleGame&)> prepare;
        const char* message;
    };
    // The third case can delete Maps with a plain remove because the folder is still empty;
    // std::filesystem::remove does not delete a folder that has contents.
    const Case cases[] = {
        {"done", [](const SampleGame&) {}, "Information: Completed successfully"},
        {"done with errors",
         [](const SampleGame& game) {
             // The name differs from DM-A.unr only in case. It must still count as taken, also on
             // a file system that tells the two apart.
             WriteFileBytes(game.folder() / "Maps" / "dm-a.UNR", "already there");
         },
         "Warning: Done. Some Errors encountered. See Log for Errors"},
        {"not started",
         [](const SampleGame& game) { std::filesystem::remove(game.folder() / "Maps"); },
         "Error: Job could not be started. See Log for Errors."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder, view and form for each case keep the moved package and the log of one
        // case out of the next. The settings store is shared, so it is filled again each time.
        TempDir root;
        SampleGame game(root.path());
        game.WriteIndex({"K1=DM-A.unr"});
        game.AddCachedPackage("K1");
        c.prepare(game);
        RecordingView view;
        TMainForm form(view, *platform_.file_system, *platform_.locale, *platform_.settings);
        StoreAllValues();
        form.FormCreate();
        // This has to follow FormCreate, which puts the stored folder into the control and would
        // overwrite the text.
        view.SetFolderText(game.FolderText());

        form.BtnRunClick();

        EXPECT_THAT(view.messages(), ElementsAre(c.message));
        EXPECT_EQ(view.caption(), "Stowfold");
        for (Control control : kBusyControls) EXPECT_TRUE(view.enabled(control));
        EXPECT_THAT(view.error_boxes(), IsEmpty());
    }
}

TEST_F(RunFormTest, ASecondRunClearsTheFirstRunsLog) {
    StoreAllValues();
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");
    TMainForm& form = StartedForm();
    form.BtnRunClick();
    // Dropping the calls of the start and the first run makes the positions below count from the
    // second click.
    view_.Forget();

    form.BtnRunClick();

    const std::vector<std::string> effects = Effects(view_.calls());
    ASSERT_GE(effects.size(), 10u);
    // The nine calls that disable the busy controls take positions 0 to 8, so ClearLog comes at 9.
    // The size check above keeps this index in range.
    EXPECT_EQ(effects[9], "ClearLog");
    // The first run took K1 out of the index, so no "Map:" line appears between the opening lines
    // and "Done".
    EXPECT_THAT(view_.log(), ElementsAre("------------------", "Processing files.....", "Done",
                                         "------------------", " "));
}

// An I/O error ends the run: the window stays busy for good, the names the
// duplicate pass added stay, and the exception list can still be edited.
TEST_F(RunFormTest, AnIoErrorLeavesTheWindowBusyWithTheListEditable) {
    StoreAllValues();
    // The two names are equal apart from case, so the duplicate pass adds the first spelling,
    // dm-a.unr, to the exception list before the working file is opened.
    game_.WriteIndex({"K1=dm-a.unr", "K2=DM-A.unr"});
    const auto working_file = game_.folder() / "Cache" / "cache.new";
    // The file must exist before its write permission can be taken away. The run then fails when
    // it opens it for writing.
    WriteFileBytes(working_file, "");
    std::filesystem::permissions(working_file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    TMainForm& form = StartedForm();

    form.BtnRunClick();

    EXPECT_THAT(view_.error_boxes(), ElementsAre("File access denied."));
    EXPECT_THAT(view_.messages(), IsEmpty());
    EXPECT_EQ(view_.caption(), "Stowfold - running");
    for (Control control : kBusyControls) EXPECT_FALSE(view_.enabled(control));
    EXPECT_EQ(Effects(view_.calls()).back(), "ShowErrorBox File access denied.");
    EXPECT_THAT(view_.list(), ElementsAre("dm-a.unr"));
    // The run ended before its save step, which would have cleared the flag, so the added name
    // still counts as unsaved.
    EXPECT_TRUE(form.flags().exceptions_changed);

    view_.SetExceptionEditText("Extra.u");
    form.BtnAddExceptionClick();
    EXPECT_THAT(view_.list(), ElementsAre("dm-a.unr", "Extra.u"));
    // Removal ignores case: DM-A.UNR takes out the entry spelled dm-a.unr.
    view_.SetExceptionEditText("DM-A.UNR");
    form.BtnRemoveClick();
    EXPECT_THAT(view_.list(), ElementsAre("Extra.u"));
}

// A full disk when the working file is closed, after both moves: the moves
// and their log lines stay, nothing after the error happens.
TEST_F(RunFormTest, AnErrorAfterMovesKeepsThemAndTheirLogLines) {
    StoreAllValues();
    const std::string index = IndexBytes({"K1=DM-A.unr", "K2=Sky.utx"});
    game_.WriteIndex({"K1=DM-A.unr", "K2=Sky.utx"});
    game_.AddCachedPackage("K1");
    game_.AddCachedPackage("K2");
    FaultyFileSystem disk(*platform_.file_system);
    disk.FailAt(1, FileOperation::kCloseWriter, "I/O error 112", 112);
    // The form is built by hand so that its file operations pass through the faulty disk, while
    // locale and settings stay those of the platform.
    TMainForm form(view_, disk, *platform_.locale, *platform_.settings);
    form.FormCreate();
    view_.SetFolderText(game_.FolderText());

    form.BtnRunClick();

    // Without this check, a run that never reached the fault would be judged by expectations meant
    // for a failed one.
    ASSERT_TRUE(disk.fault_injected());
    EXPECT_THAT(view_.error_boxes(), ElementsAre("I/O error 112."));
    EXPECT_THAT(view_.log(), ElementsAre("------------------", "Processing files.....",
                                         "Map: DM-A.unr - copied", "Textures: Sky.utx - copied"));
    EXPECT_THAT(view_.messages(), IsEmpty());
    EXPECT_EQ(view_.caption(), "Stowfold - running");
    EXPECT_FALSE(view_.enabled(Control::kBtnRun));
    EXPECT_TRUE(game_.Holds("Maps/DM-A.unr"));
    EXPECT_TRUE(game_.Holds("Textures/Sky.utx"));
    // The index is still the old one, byte for byte, although both packages have moved: the error
    // came before the working file could replace it.
    EXPECT_EQ(game_.ReadIndex(), index);
}

}  // namespace
}  // namespace stowfold::testing
