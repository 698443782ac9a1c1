/*
 * Connects the window's events to the work behind them: handlers read the controls through
 * MainView, pass the values to the sweep, undo or settings code, and show the outcome in the log
 * pane and message boxes. FormCreate comes first, since it resets the flags and fills the controls
 * from the stored settings. Changes of the exception list come back through the observer methods,
 * which mirror them in the view and set the flag that the save step passes on. While work is under
 * way, busy_ and the disabled controls hold off another run, preview or undo.
 */
#include "ui/main_form.h"

#include <array>
#include <utility>

#include "core/dry_run.h"
#include "core/game_folder.h"
#include "core/run_undo.h"
#include "platform/errors.h"
#include "ui/browse_folder.h"
#include "ui/control_rows.h"

namespace stowfold {

namespace {

constexpr const char* kBusyCaption = "Stowfold - running";
constexpr const char* kDryRunPrefix = "Dry run: ";

// The controls a run disables, in the order it disables them, and enables
// again in the same order.
constexpr std::array<Control, 9> kBusyControls = {
    Control::kBtnRun,         Control::kBtnBrowse,          Control::kChkBoxMaps,
    Control::kChkBoxMusic,    Control::kChkBoxSounds,       Control::kChkBoxSystem,
    Control::kChkBoxTextures, Control::kChkBoxSaveSettings, Control::kUTFolder};

}  // namespace

TMainForm::TMainForm(MainView& view, FileSystem& file_system, const Locale& locale,
                     SettingsStoreFactory& settings_store, JournalStore* journals)
    : view_(view),
      file_system_(file_system),
      locale_(locale),
      settings_store_(settings_store),
      journals_(journals),
      exceptions_(locale) {
    // The observer has to be in place before FormCreate inserts the saved names, or they would not
    // reach the view's drop-down list.
    exceptions_.SetObserver(this);
}

void TMainForm::FormCreate() {
    flags_ = SettingsFlags{};
    try {
        Settings settings;
        // An error in any of these steps skips the ones after it. If InsertAll raises, the boxes
        // and the folder text are already set, but check_packages_ keeps its earlier value.
        LoadSettings(settings_store_, settings, flags_);
        for (PackageKind kind : kAllKinds) {
            view_.SetChecked(CheckBoxOf(kind), settings.copy[IndexOf(kind)]);
        }
        view_.SetFolderText(ShownForm(settings.ut_dir, file_system_.Separator()));
        exceptions_.InsertAll(SplitExceptions(settings.exceptions_str));
        check_packages_ = settings.check_packages;
    } catch (const Error& error) {
        view_.ShowErrorBox(TopLevelErrorText(error.what()));
    }
    // The names loaded at start are the saved list, not a change of it.
    flags_.exceptions_changed = false;
}

void TMainForm::BtnRunClick() {
    try {
        SetBusyControlsEnabled(false);
        view_.ClearLog();
        view_.SetCaption(kBusyCaption);
        const std::string folder_text = view_.FolderText();
        // The folder text and the kinds are read once, before the sweep starts. SaveStep reads the
        // boxes again when the run calls it.
        const KindSelection selections = CheckedKinds();
        // shared_ is a member because SaveStep, called from within this run, takes the game folder
        // from it.
        RunSweep(file_system_, locale_, folder_text, selections, Check(), exceptions_, shared_,
                 PaneOperations([this] { SaveStep(); }), journals_);
        view_.SetCaption(kProgramTitle);
        SetBusyControlsEnabled(true);
    } catch (const Error& error) {
        // The window stays busy: no further run until the program starts again.
        view_.ShowErrorBox(TopLevelErrorText(error.what()));
    }
}

void TMainForm::BtnBrowseClick() {
    try {
        const std::optional<std::string> chosen = view_.ChooseExecutable(
            ProposedDialogFile(view_.FolderText(), dialog_file_name_, file_system_));
        // A cancelled dialog changes neither the folder text nor the file to be proposed next
        // time.
        if (!chosen) return;
        view_.SetFolderText(FolderTextOfChosenFile(*chosen, file_system_.Separator(), locale_));
        // Remembered last, so an error while the folder text is worked out leaves the earlier
        // proposal in place.
        dialog_file_name_ = *chosen;
    } catch (const Error& error) {
        view_.ShowErrorBox(TopLevelErrorText(error.what()));
    }
}

void TMainForm::BtnAddExceptionClick() {
    try {
        // The drop-down list is not touched here; an actual insert reaches it through the observer
        // call Inserting.
        exceptions_.InsertIfAbsent(view_.ExceptionEditText());
    } catch (const Error& error) {
        view_.ShowErrorBox(TopLevelErrorText(error.what()));
    }
}

void TMainForm::BtnRemoveClick() {
    try {
        exceptions_.RemoveFirst(view_.ExceptionEditText());
    } catch (const Error& error) {
        view_.ShowErrorBox(TopLevelErrorText(error.what()));
    }
}

std::vector<LogMenuItem> TMainForm::LogMenu(bool has_selection) const {
    // Undo is offered whenever a journal store exists, which does not mean that there is a run to
    // take back.
    return LogMenuItems({has_selection, busy_, journals_ != nullptr, check_packages_});
}

void TMainForm::LogMenuChosen(LogMenuCommand command) {
    // The state may have changed since the menu was shown, so the items are built again and a
    // disabled one is refused. Passing false for the selection affects only Copy, which does
    // nothing here.
    for (const LogMenuItem& item : LogMenu(false)) {
        if (item.command == command && !item.enabled) return;
    }
    switch (command) {
        case LogMenuCommand::kPreviewRun:
            PreviewRun();
            break;
        case LogMenuCommand::kUndoLastRun:
            UndoLastRun();
            break;
        case LogMenuCommand::kCheckPackageVersions:
            check_packages_ = !check_packages_;
            break;
        case LogMenuCommand::kCopy:
        case LogMenuCommand::kSelectAll:
            break;
    }
}

void TMainForm::PreviewRun() {
    WhileBusy([this](const std::string& folder_text) {
        // The empty save step keeps a preview from storing settings, and shared_ is not passed, so
        // the state of the last real run stays as it was.
        DryRunSweep(file_system_, locale_, folder_text, CheckedKinds(), Check(), exceptions_,
                    PaneOperations([] {}, kDryRunPrefix));
    });
}

void TMainForm::UndoLastRun() {
    WhileBusy([this](const std::string& folder_text) {
        // journals_ cannot be null here: LogMenuChosen is the only caller and returns early when
        // undo is disabled, as it is without a store.
        RunUndo(file_system_, *journals_, folder_text, PaneOperations([] {}));
    });
}

SweepOperations TMainForm::PaneOperations(std::function<void()> save_settings,
                                          std::string box_prefix) {
    // The callbacks own their prefix but hold `this`, so they may outlive this call but not the
    // form.
    return SweepOperations{
        [this](const std::string& line) { AddLogLine(line); },
        std::move(save_settings),
        [this, box_prefix = std::move(box_prefix)](MessageKind kind, const std::string& text) {
            view_.ShowMessage(kind, box_prefix + text);
        },
    };
}

void TMainForm::WhileBusy(const std::function<void(const std::string& folder_text)>& work) {
    SetBusyControlsEnabled(false);
    view_.ClearLog();
    view_.SetCaption(kBusyCaption);
    try {
        work(view_.FolderText());
    } catch (const Error& error) {
        view_.ShowErrorBox(TopLevelErrorText(error.what()));
    }
    // Reached after success and after a shown Error alike. The error box appears while the window
    // is still busy.
    view_.SetCaption(kProgramTitle);
    SetBusyControlsEnabled(true);
}

void TMainForm::AddLogLine(const std::string& line) { view_.AppendLogLine(line); }

// Every change of the list, by Add, Remove or the run, passes here. An
// insert that the view refuses leaves the list, and so the flag, as it was.
void TMainForm::Inserting(std::size_t index, const std::string& name) {
    view_.InsertListEntry(index, name);
    flags_.exceptions_changed = true;
}

void TMainForm::InsertingAll(const std::vector<PlacedName>& entries) {
    view_.InsertListEntries(entries);
    flags_.exceptions_changed = true;
}

void TMainForm::Removed(std::size_t index) {
    // The view does not raise on a delete, so the flag may be set first; the inserts have to wait
    // until the view has accepted the entry.
    flags_.exceptions_changed = true;
    view_.DeleteListEntry(index);
}

void TMainForm::SetBusyControlsEnabled(bool enabled) {
    // LogMenu reads busy_, so the menu's extras are disabled and enabled together with the
    // controls.
    busy_ = !enabled;
    for (Control control : kBusyControls) view_.SetEnabled(control, enabled);
}

KindSelection TMainForm::CheckedKinds() {
    KindSelection checked{};
    for (PackageKind kind : kAllKinds) checked[IndexOf(kind)] = view_.IsChecked(CheckBoxOf(kind));
    return checked;
}

void TMainForm::SaveStep() {
    SaveInputs inputs;
    inputs.boxes = CheckedKinds();
    inputs.save_box = view_.IsChecked(Control::kChkBoxSaveSettings);
    // The folder comes from the run's shared state, not from the edit control as the boxes do.
    inputs.run_game_folder = shared_.ut_dir;
    inputs.exceptions = &exceptions_;
    inputs.check_packages = check_packages_;
    SaveSettings(settings_store_, inputs, flags_);
}

std::string TopLevelErrorText(const std::string& message) {
    // Without the cast, a last byte of 0x80 or above would be negative where char is signed and
    // would get no period. "Unable to insert a line" ends in 'e' (101, above 46) and gains one; a
    // text ending in '.' or '!' (33) stays as it is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

}  // namespace stowfold
