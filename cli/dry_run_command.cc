/*
 * Previews a run by handing DryRunSweep callbacks that write to the console view in place of the
 * form's handlers.
 */
#include "cli/dry_run_command.h"

#include "core/dry_run.h"
#include "platform/errors.h"
#include "ui/main_form.h"

namespace stowfold {

void PreviewRun(ConsoleView& view, const KindSelection& kinds, PackageCheck check,
                const ExceptionList& exceptions, Platform& platform) {
    const SweepOperations operations{
        [&view](const std::string& line) { view.AppendLogLine(line); },
        [] {},
        [&view](MessageKind kind, const std::string& text) { view.ShowMessage(kind, text); },
    };
    // An Error ends up as an error box in the view, which is where the caller looks to choose the
    // exit status.
    try {
        DryRunSweep(*platform.file_system, *platform.locale, view.FolderText(), kinds, check,
                    exceptions, operations);
    } catch (const Error& error) {
        view.ShowErrorBox(TopLevelErrorText(error.what()));
    }
}

}  // namespace stowfold
