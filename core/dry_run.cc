#include "core/dry_run.h"

#include "core/dry_run_file_system.h"

namespace stowfold {

void DryRunSweep(FileSystem& file_system, const Locale& locale, const std::string& folder_text,
                 const KindSelection& selections, PackageCheck check,
                 const ExceptionList& exceptions, const SweepOperations& operations) {
    DryRunFileSystem preview(file_system, locale);
    // The names the run would add to the list stay in this copy; no view
    // mirrors it.
    ExceptionList list(locale);
    list.InsertAll(exceptions.names());
    SweepShared shared;
    const SweepOperations previewing{operations.add_log_line, [] {}, operations.show_message};
    RunSweep(preview, locale, folder_text, selections, check, list, shared, previewing);
}

}  // namespace stowfold
