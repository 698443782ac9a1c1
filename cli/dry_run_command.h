#pragma once

#include "cli/console_view.h"
#include "core/exception_list.h"
#include "core/package_fate.h"
#include "core/package_kind.h"
#include "platform/platform.h"

namespace stowfold {

// The first line of standard error after a dry run.
inline constexpr char kDryRunPreamble[] = "Dry run: nothing was changed.";

// The dry run of what Run would do now with the view's folder text, these
// kinds, this package check and this exception list: the log to the view, then the outcome box
// that the run would show, or the error that would end it.
void PreviewRun(ConsoleView& view, const KindSelection& kinds, PackageCheck check,
                const ExceptionList& exceptions, Platform& platform);

}  // namespace stowfold
