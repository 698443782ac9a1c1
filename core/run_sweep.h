#pragma once

#include <functional>
#include <string>

#include "core/exception_list.h"
#include "core/message_kind.h"
#include "core/package_fate.h"
#include "core/package_kind.h"
#include "platform/file_system.h"
#include "platform/journal_store.h"
#include "platform/locale.h"

namespace stowfold {

// What the run leaves for the rest of the program. The names it adds to the
// exception list reach the list's observer like any other change.
struct SweepShared {
    std::string ut_dir;          // UTDir: the run form G of the folder text
    KindSelection copy_flags{};  // CopyMaps ... CopyTextures
};

// The operations a run calls outside the sweep core.
struct SweepOperations {
    std::function<void(const std::string&)> add_log_line;
    std::function<void()> save_settings;
    std::function<void(MessageKind, const std::string&)> show_message;
};

// The sweep run, from its first log line to its last. Raises IoError,
// SettingsError (from save_settings) or ListError (from the exception list);
// any of them ends the run where it occurs. `check` says whether the
// selected kinds' packages are known by their headers (core/package_fate.h).
// With `journals`, a run that is to move packages first writes the journal
// that RunUndo takes them back by (core/run_journal.h); a failure to write
// it ends the run before any move.
void RunSweep(FileSystem& file_system, const Locale& locale, const std::string& folder_text,
              const KindSelection& selections, PackageCheck check, ExceptionList& exceptions,
              SweepShared& shared, const SweepOperations& operations,
              JournalStore* journals = nullptr);

}  // namespace stowfold
