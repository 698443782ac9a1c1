// The log pane's menu as the form decides it, and its extras: the preview
// under Run's busy state, the undo, the package check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/faulty_file_system.h"
#include "tests/ui/form_fixture.h"

namespace stowfold::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each item as "caption", with " [off]" when disabled and " [x]" or " [ ]"
// for a check mark.
std::vector<std::string> Shown(const std::vector<LogMenuItem>& items) {
    std::vector<std::string> shown;
    for (const LogMenuItem& item : items) {
        std::string text = item.caption;
        if (!item.enabled) text += " [off]";
        // An item without a check mark has no value here and gets no suffix; the value itself
        // tells checked from unchecked.
        if (item.checked) text += *item.checked ? " [x]" : " [ ]";
        shown.push_back(text);
    }
    return shown;
}

class LogMenuFormTest : public FormTest {
  protected:
    // The form as the window makes it, with the journals.
    TMainForm& StartedFormWithJournals() {
        // Set before StartedForm, which goes through form() and keeps a form that is already
        // there. The form borrows the journals from platform_, a fixture member declared before
        // form_ and so destroyed after it.
        form_ = std::make_unique<TMainForm>(view_, *platform_.file_system, *platform_.locale,
                                            *platform_.settings, platform_.journals.get());
        return StartedForm();
    }
};

// Takes one form through its menu states: without journals, with them, and stuck in the busy state
// after a failed run.
TEST_F(LogMenuFormTest, ItemsFollowTheSelectionTheJournalsTheCheckAndTheBusyState) {
    std::vector<StoredValue> values = StoredValues(true, "c:\\UnrealTournament", "");
    // CheckPackages is not among the seven values of StoredValues, so it is added by hand.
    values.push_back(DwordValue("CheckPackages", 1));
    store_.Write(values);

    // This form has no journals, so Undo is off; with no selection, Copy is off as well.
    EXPECT_THAT(Shown(StartedForm().LogMenu(false)),
                ElementsAre("&Copy [off]", "Select &All", "&Preview run", "&Undo last run [off]",
                            "Check package &versions [x]"));

    TMainForm& form = StartedFormWithJournals();
    // Undo is on as soon as there are journals, even though no run has taken place yet.
    EXPECT_THAT(Shown(form.LogMenu(true)),
                ElementsAre("&Copy", "Select &All", "&Preview run", "&Undo last run",
                            "Check package &versions [x]"));
    const std::vector<LogMenuItem> items = form.LogMenu(true);
    EXPECT_FALSE(items[0].separator_before);
    EXPECT_TRUE(items[2].separator_before);

    // A run that an error ended leaves the window busy: the extras wait,
    // and choosing one does nothing.
    const auto working_file = game_.folder() / "Cache" / "cache.new";
    game_.WriteIndex({});
    WriteFileBytes(working_file, "");
    // Without write permission on cache.new the run ends in an access error, the state that the
    // rest of this test needs.
    std::filesystem::permissions(working_file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    form.BtnRunClick();
    ASSERT_THAT(view_.error_boxes(), ElementsAre("File access denied."));
    // The check item is disabled but keeps its mark.
    EXPECT_THAT(Shown(form.LogMenu(false)),
                ElementsAre("&Copy [off]", "Select &All", "&Preview run [off]",
                            "&Undo last run [off]", "Check package &versions [off] [x]"));
    view_.Forget();
    for (LogMenuCommand command : {LogMenuCommand::kPreviewRun, LogMenuCommand::kUndoLastRun,
                                   LogMenuCommand::kCheckPackageVersions}) {
        form.LogMenuChosen(command);
    }
    // Stricter than Effects(): the ignored commands must not even read a control.
    EXPECT_THAT(view_.calls(), IsEmpty());
    // Had the last command gone through, it would have switched the check off.
    EXPECT_TRUE(form.check_packages());
}

// Compares the full call sequence of a preview, then makes sure that list, flag, store, cached
// file and index are as before.
TEST_F(LogMenuFormTest, PreviewIsFramedLikeARunAndChangesAndSavesNothing) {
    StoreAllValues();
    const std::vector<std::string> index = {"K1=DM-A.unr", "K2=dm-a.UNR", "K3=Sky.utx"};
    game_.WriteIndex(index);
    for (const char* key : {"K1", "K2", "K3"}) game_.AddCachedPackage(key);
    TMainForm& form = StartedFormWithJournals();
    // With this box checked a real run would save the settings, so an unchanged store shows that
    // the preview skips that step.
    view_.SetChecked(Control::kChkBoxSaveSettings, true);
    view_.Forget();
    const std::vector<StoredValue> stored = store_.Read();

    form.LogMenuChosen(LogMenuCommand::kPreviewRun);

    // The frame is symmetric: controls off and the caption set to running, then the caption back
    // and the same controls on. K1 and K2 hold one name in two cases, which makes it an exception,
    // so only Sky.utx is reported as copied.
    std::vector<std::string> expected = BusyControlCalls(false);
    for (const char* call :
         {"ClearLog", "SetCaption Stowfold - running", "AppendLogLine ------------------",
          "AppendLogLine Processing files.....", "AppendLogLine Textures: Sky.utx - copied",
          "AppendLogLine Done", "ShowMessage Information Dry run: Completed successfully",
          "AppendLogLine ------------------", "AppendLogLine  ", "SetCaption Stowfold"}) {
        expected.push_back(call);
    }
    for (const std::string& call : BusyControlCalls(true)) expected.push_back(call);
    EXPECT_EQ(Effects(view_.calls()), expected);
    // The name on two lines goes on the list of the dry run only.
    EXPECT_THAT(view_.list(), IsEmpty());
    EXPECT_FALSE(form.flags().exceptions_changed);
    // All stored values are compared, so a rewrite of just one would be noticed.
    EXPECT_EQ(store_.Read(), stored);
    EXPECT_TRUE(game_.Holds("Cache/K3.uxx"));
    EXPECT_EQ(game_.ReadIndex(), IndexBytes(index));
}

// Unlike a run's, the error that ends a preview leaves the window idle:
// nothing was changed.
TEST_F(LogMenuFormTest, AnErrorEndingAPreviewIsShownAndTheWindowIsIdleAgain) {
    StoreAllValues();
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");
    FaultyFileSystem disk(*platform_.file_system);
    disk.FailAt(1, FileOperation::kOpenReader, "I/O error 5", 5);
    // StartedForm would build its form over the host's file system, so this one is made by hand
    // over the faulty disk and then started in the same steps.
    TMainForm form(view_, disk, *platform_.locale, *platform_.settings);
    form.FormCreate();
    view_.SetFolderText(game_.FolderText());

    form.LogMenuChosen(LogMenuCommand::kPreviewRun);

    // Without this check a preview that never reached the fault could not be told from one that
    // handled it wrongly.
    ASSERT_TRUE(disk.fault_injected());
    // The form adds the full stop, as the message ends in a digit.
    EXPECT_THAT(view_.error_boxes(), ElementsAre("I/O error 5."));
    // The completion message of a preview must not follow an error.
    EXPECT_THAT(view_.messages(), IsEmpty());
    EXPECT_EQ(view_.caption(), "Stowfold");
    EXPECT_TRUE(view_.enabled(Control::kBtnRun));
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
}

// One sequence on a single form, where each step relies on the last: undo with nothing to undo,
// run, undo, switch the check on, run again.
TEST_F(LogMenuFormTest, UndoShowsItsOutcomeAndTheCheckChangesTheNextRunAndIsSaved) {
    StoreAllValues();
    game_.WriteIndex({"K1=DM-A.unr"});
    game_.AddCachedPackage("K1");
    TMainForm& form = StartedFormWithJournals();
    form.LogMenuChosen(LogMenuCommand::kUndoLastRun);
    EXPECT_THAT(view_.messages(), ElementsAre("Information: Nothing to undo"));
    form.BtnRunClick();
    // The run has moved the cached K1.uxx to Maps under its name from the index; the undo must
    // bring it back.
    ASSERT_TRUE(game_.Holds("Maps/DM-A.unr"));
    form.LogMenuChosen(LogMenuCommand::kUndoLastRun);
    EXPECT_EQ(view_.messages().back(), "Information: Last run undone");
    // An assertion and not an expectation, because the second run below needs the cached file in
    // place again.
    ASSERT_TRUE(game_.Holds("Cache/K1.uxx"));

    // The cached file is no package: with the check on it stays.
    form.LogMenuChosen(LogMenuCommand::kCheckPackageVersions);
    EXPECT_TRUE(form.check_packages());
    // Choosing the item changes the form only; the value reaches the store when a run saves the
    // settings.
    EXPECT_EQ(store_.Read("CheckPackages"), std::nullopt);
    // StoreAllValues left nothing that a run would save by itself, so the box has to be checked
    // for the second run to write CheckPackages.
    view_.SetChecked(Control::kChkBoxSaveSettings, true);
    form.BtnRunClick();
    // The first run moved this same file without complaint, so the error comes from the check
    // alone.
    EXPECT_THAT(view_.log(), ::testing::Contains("Map: DM-A.unr - error (damaged package)"));
    EXPECT_TRUE(game_.Holds("Cache/K1.uxx"));
    EXPECT_EQ(store_.Read("CheckPackages"), DwordValue("CheckPackages", 1));
}

}  // namespace
}  // namespace stowfold::testing
