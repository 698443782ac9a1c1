#pragma once

#include "cli/console_view.h"
#include "platform/platform.h"

namespace stowfold {

// Takes back the last run on the game folder of the view's folder text: the
// log to the view, the outcome to its standard error. Returns the exit
// status: 0 undone, 1 some packages not restored, 2 nothing to undo, 3 a
// damaged journal or an error that ended the undo.
int UndoLastRun(ConsoleView& view, Platform& platform);

}  // namespace stowfold
