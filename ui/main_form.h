#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/exception_list.h"
#include "core/run_sweep.h"
#include "platform/file_system.h"
#include "platform/journal_store.h"
#include "platform/locale.h"
#include "platform/settings_store.h"
#include "settings/settings.h"
#include "ui/log_menu.h"
#include "ui/main_view.h"

namespace stowfold {

// The main window's logic, free of any toolkit: the handlers of the window
// and its state (the exception list, the settings flags, the dialog's last
// file). Every public handler shows an error that leaves it in the view's
// top-level error box and returns; the rest of that handler is skipped.
class TMainForm final : private ExceptionListObserver {
  public:
    // With `journals`, every run that moves packages keeps the journal that
    // an undo takes them back by.
    TMainForm(MainView& view, FileSystem& file_system, const Locale& locale,
              SettingsStoreFactory& settings_store, JournalStore* journals = nullptr);
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // The window's creation handler: defaults, LoadSettings, the controls filled.
    void FormCreate();
    void BtnRunClick();
    void BtnBrowseClick();
    void BtnAddExceptionClick();
    void BtnRemoveClick();

    // The log pane's menu as it is to show now, the pane holding a selection
    // or not.
    std::vector<LogMenuItem> LogMenu(bool has_selection) const;
    // Carries out the menu's extras: Preview run, Undo last run and Check
    // package versions. Copy and Select All are the view's own; an item
    // that is disabled now does nothing.
    void LogMenuChosen(LogMenuCommand command);

    // Appends one line to the log pane.
    void AddLogLine(const std::string& line);

    // Whether runs check the packages' headers: loaded from CheckPackages
    // at start, changed for the next runs and saved by the next save step.
    bool check_packages() const { return check_packages_; }
    void SetCheckPackages(bool on) { check_packages_ = on; }

    const ExceptionList& exceptions() const { return exceptions_; }
    SettingsFlags flags() const { return flags_; }

  private:
    void Inserting(std::size_t index, const std::string& name) override;
    void InsertingAll(const std::vector<PlacedName>& entries) override;
    void Removed(std::size_t index) override;

    // A dry run with the controls' values, under Run's busy state: its log
    // in the pane, the run's outcome box with "Dry run: " before its text,
    // nothing saved.
    void PreviewRun();
    // The undo of the last run on the folder text's game folder, under
    // Run's busy state, with its log and its outcome box.
    void UndoLastRun();
    // Run's busy state around `work`, which is given the folder text. A dry
    // run changes nothing and an undo cut short is finished by the next one,
    // so an error that ends either leaves the window idle again, where one
    // that ends a run leaves it busy.
    void WhileBusy(const std::function<void(const std::string& folder_text)>& work);
    // The operations of a run in the window: each line to the log pane, the
    // outcome box with its text after `box_prefix`.
    SweepOperations PaneOperations(std::function<void()> save_settings,
                                   std::string box_prefix = {});
    void SetBusyControlsEnabled(bool enabled);
    PackageCheck Check() const { return check_packages_ ? PackageCheck::kOn : PackageCheck::kOff; }
    KindSelection CheckedKinds();
    // The save step that the run calls, reading the controls at that moment.
    void SaveStep();

    MainView& view_;
    FileSystem& file_system_;
    const Locale& locale_;
    SettingsStoreFactory& settings_store_;
    JournalStore* journals_;
    ExceptionList exceptions_;
    // SettingsMissing and ExceptionsChanged; the list's every change sets
    // the second (Inserting, Removed).
    SettingsFlags flags_;
    bool check_packages_ = false;
    bool busy_ = false;
    SweepShared shared_;
    std::string dialog_file_name_ = "UnrealTournament.exe";
};

// The text of the top-level error box: the message, with "." added when it
// is not empty and its last character's code is greater than that of ".".
std::string TopLevelErrorText(const std::string& message);

}  // namespace stowfold
