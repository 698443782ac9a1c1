/*
 * Builds the log pane's menu from a snapshot of the window's state. The enabled flags and the
 * check mark hold only for that moment, so callers ask again whenever the state may have changed.
 */
#include "ui/log_menu.h"

namespace stowfold {

std::vector<LogMenuItem> LogMenuItems(const LogMenuState& state) {
    const bool idle = !state.busy;
    return {
        {LogMenuCommand::kCopy, "&Copy", false, state.has_selection, std::nullopt},
        {LogMenuCommand::kSelectAll, "Select &All", false, true, std::nullopt},
        {LogMenuCommand::kPreviewRun, "&Preview run", true, idle, std::nullopt},
        {LogMenuCommand::kUndoLastRun, "&Undo last run", false, idle && state.can_undo,
         std::nullopt},
        {LogMenuCommand::kCheckPackageVersions, "Check package &versions", true, idle,
         state.check_packages},
    };
}

}  // namespace stowfold
