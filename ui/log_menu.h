#pragma once

#include <optional>
#include <vector>

namespace stowfold {

// The commands of the log pane's context menu, in the menu's order.
enum class LogMenuCommand {
    kCopy,
    kSelectAll,
    kPreviewRun,
    kUndoLastRun,
    kCheckPackageVersions,
};

// What decides the items' states when the menu opens.
struct LogMenuState {
    bool has_selection = false;  // the pane holds selected text
    bool busy = false;           // the controls of a run are disabled
    bool can_undo = false;       // the window keeps undo journals
    bool check_packages = false;
};

// One item as the menu shows it. The caption marks the item's accelerator
// with "&" before the underlined letter, as both toolkits read it.
struct LogMenuItem {
    LogMenuCommand command;
    const char* caption;
    bool separator_before;
    bool enabled;
    std::optional<bool> checked;  // the check mark, for an item that has one
};

// The menu's items: the edit commands Copy and Select All, then the
// window's extras. Copy needs a selection; the extras wait while busy.
std::vector<LogMenuItem> LogMenuItems(const LogMenuState& state);

}  // namespace stowfold
