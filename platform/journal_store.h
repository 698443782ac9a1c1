#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace stowfold {

// Where runs keep their undo journals: one file per game folder in the
// user's state folder ($XDG_STATE_HOME/stowfold/, or ~/.local/state/stowfold/,
// on POSIX; %LOCALAPPDATA%\Stowfold\ on Windows). Journals are named by
// plain file names that the caller chooses. Readers and writers raise
// IoError; the other operations report a result.
class JournalStore {
  public:
    virtual ~JournalStore() = default;

    // The folder's resolved form: absolute, with links followed and, where
    // the host compares names without regard to case, in one case, so that
    // every spelling of one folder gives the same text. None when no folder
    // is there. A trailing separator is allowed.
    virtual std::optional<std::string> ResolveFolder(const std::string& folder) = 0;

    // Where the journal `name` is or would be kept, for messages.
    virtual std::string PathOf(const std::string& name) = 0;

    // Opens the journal for reading; null when there is none. Raises IoError
    // when it is there but cannot be read.
    virtual std::unique_ptr<SequentialFile> OpenJournal(const std::string& name) = 0;

    // Starts a journal that takes the place of the old one: the bytes go to a
    // temporary file in the journal folder (made when missing), and Close()
    // forces them to the disk and then puts the file in the old one's place
    // in one step, so that a journal is always whole. Released without
    // Close(), the writer removes its temporary file and the old journal
    // stays as it was. Raises IoError.
    virtual std::unique_ptr<WritableFile> CreateJournal(const std::string& name) = 0;

    // Opens an existing journal to append to it; Close() forces the new bytes
    // to the disk. Raises IoError, also when there is no such journal.
    virtual std::unique_ptr<WritableFile> AppendToJournal(const std::string& name) = 0;
};

}  // namespace stowfold
