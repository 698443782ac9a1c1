/*
 * Maps what RunUndo reports, or an Error it throws, to an exit status, while log lines and
 * messages reach the view through callbacks.
 */
#include "cli/undo_command.h"

#include "cli/exit_status.h"
#include "core/run_undo.h"
#include "platform/errors.h"
#include "ui/main_form.h"

namespace stowfold {

int UndoLastRun(ConsoleView& view, Platform& platform) {
    // The empty second callback is the save step, so an undo saves no settings through it.
    const SweepOperations operations{
        [&view](const std::string& line) { view.AppendLogLine(line); },
        [] {},
        [&view](MessageKind kind, const std::string& text) { view.ShowMessage(kind, text); },
    };
    try {
        switch (RunUndo(*platform.file_system, *platform.journals, view.FolderText(), operations)) {
            case UndoOutcome::kUndone:
                return kExitDone;
            case UndoOutcome::kSomeNotRestored:
                return kExitDoneWithErrors;
            case UndoOutcome::kNothingToUndo:
                return kExitNotStarted;
            case UndoOutcome::kJournalDamaged:
                return kExitJournalDamaged;
        }
    } catch (const Error& error) {
        view.ShowErrorBox(TopLevelErrorText(error.what()));
    }
    // Each case above returns, so a caught Error ends up here after its box is shown.
    return kExitError;
}

}  // namespace stowfold
