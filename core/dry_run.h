#pragma once

#include <string>

#include "core/exception_list.h"
#include "core/package_kind.h"
#include "core/run_sweep.h"
#include "platform/file_system.h"
#include "platform/locale.h"

namespace stowfold {

// The sweep run as it would go now, changing nothing: RunSweep over a
// DryRunFileSystem of `file_system`, on a copy of the exception list, with
// no save step and no journal. It logs what the run would log, line for
// line, through operations.add_log_line, and shows the run's outcome, kind
// and text, through operations.show_message; operations.save_settings is
// never called. Raises IoError or ListError where the run would.
void DryRunSweep(FileSystem& file_system, const Locale& locale, const std::string& folder_text,
                 const KindSelection& selections, PackageCheck check,
                 const ExceptionList& exceptions, const SweepOperations& operations);

}  // namespace stowfold
