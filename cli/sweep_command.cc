/*
 * Carries out a parsed command by driving the window's own form against a console view. The form
 * loads the settings first, then the command line's choices are put into the view and form as a
 * user would enter them, and the run or dry run starts. What the view remembers of the boxes shown
 * gives the exit status.
 */
#include "cli/sweep_command.h"

#include "cli/console_view.h"
#include "cli/dry_run_command.h"
#include "cli/exit_status.h"
#include "cli/undo_command.h"
#include "ui/control_rows.h"
#include "ui/main_form.h"

namespace stowfold {

namespace {

KindSelection CheckedKinds(ConsoleView& view) {
    KindSelection checked{};
    for (PackageKind kind : kAllKinds) checked[IndexOf(kind)] = view.IsChecked(CheckBoxOf(kind));
    return checked;
}

// An error box outweighs any message box, and a run that showed no box at all counts as ended by
// an error.
int StatusOfRun(const ConsoleView& view) {
    if (view.error_shown() || !view.last_message()) return kExitError;
    switch (*view.last_message()) {
        case MessageKind::kInformation:
            return kExitDone;
        case MessageKind::kWarning:
            return kExitDoneWithErrors;
        case MessageKind::kError:
            return kExitNotStarted;
    }
    return kExitError;
}

void PrintExceptions(const ExceptionList& exceptions, std::FILE* out) {
    for (const std::string& name : exceptions.names()) {
        std::fwrite(name.data(), 1, name.size(), out);
        std::fputc('\n', out);
    }
    std::fflush(out);
}

}  // namespace

int RunSweepCommand(const SweepArguments& arguments, Platform& platform, std::FILE* out,
                    std::FILE* err) {
    ConsoleView view(out, err);
    // Set before the form loads anything, so that an error box during loading also follows the
    // preamble.
    if (arguments.mode == SweepArguments::Mode::kDryRun) view.SetErrorPreamble(kDryRunPreamble);
    TMainForm form(view, *platform.file_system, *platform.locale, *platform.settings,
                   platform.journals.get());
    form.FormCreate();
    if (view.error_shown()) return kExitError;

    if (arguments.mode == SweepArguments::Mode::kListExceptions) {
        PrintExceptions(form.exceptions(), out);
        return kExitDone;
    }

    // The command line's values come after FormCreate, so that loading the saved settings cannot
    // replace them.
    if (arguments.folder_text) view.SetFolderText(*arguments.folder_text);
    if (arguments.mode == SweepArguments::Mode::kUndo) return UndoLastRun(view, platform);
    if (arguments.only) {
        for (PackageKind kind : kAllKinds) {
            // Every box is set, not just the named ones: --only=maps also clears the other four.
            view.SetChecked(CheckBoxOf(kind), (*arguments.only)[IndexOf(kind)]);
        }
    }
    // Edits go through the edit field and the button handlers one by one in the order given, since
    // adding and then removing a name is not the same as the reverse.
    for (const ListEdit& edit : arguments.list_edits) {
        view.SetExceptionEditText(edit.name);
        if (edit.action == ListEdit::Action::kAdd) {
            form.BtnAddExceptionClick();
        } else {
            form.BtnRemoveClick();
        }
    }
    if (arguments.save) view.SetChecked(Control::kChkBoxSaveSettings, true);
    if (arguments.check_packages) form.SetCheckPackages(*arguments.check_packages);

    if (arguments.mode == SweepArguments::Mode::kDryRun) {
        // Kinds, check and exceptions are read back from the view and form, so the preview uses
        // saved and given choices together.
        const PackageCheck check = form.check_packages() ? PackageCheck::kOn : PackageCheck::kOff;
        PreviewRun(view, CheckedKinds(view), check, form.exceptions(), platform);
    } else {
        form.BtnRunClick();
    }
    return StatusOfRun(view);
}

}  // namespace stowfold
