/*
 * Keeps each journal as a file in a folder looked up anew for every call. Without such a folder,
 * opening a journal gives null, while creating or appending raises. A new journal is written under
 * a temporary name; closing it flushes and syncs that file, renames it over the target and then
 * syncs the folder, so that the journal's name leads to the old content until the new is complete.
 * Appending writes into the existing file directly.
 */
#include "platform/posix/posix_journal_store.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <utility>

#include "platform/posix/case_blind_resolver.h"
#include "platform/posix/home_folder.h"
#include "platform/posix/io_error_posix.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_io.h"

namespace stowfold::posix {
namespace {

// The journal folder, or none when neither XDG_STATE_HOME nor a home folder
// is known.
std::optional<std::string> JournalFolder() {
    const std::optional<std::string> state = XdgFolder("XDG_STATE_HOME", "/.local/state");
    if (!state) return std::nullopt;
    return *state + "/stowfold";
}

// Makes the folder and every missing folder above it, private to the user;
// 0 or the errno of the mkdir that failed.
int MakeFolders(const std::string& folder) {
    // Stops the climb at the first folder that exists. If only /a is there, a call for /a/b/c goes
    // up to /a, then makes /a/b and after it /a/b/c.
    if (folder.empty() || IsFolder(folder)) return 0;
    const std::string parent = ParentFolder(folder);
    // ParentFolder() gives "/" for "/" and "." for ".", so without this test the recursion would
    // not end there.
    if (parent != folder) {
        if (const int failed = MakeFolders(parent)) return failed;
    }
    // EEXIST is no failure when a folder is there now, as when another process made it since the
    // check above. A plain file of that name still fails.
    if (mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && IsFolder(folder))) return 0;
    return errno;
}

// A new journal, written beside its place under a temporary name and
// renamed over the old one on Close().
class NewJournalFile final : public WritableFile {
  public:
    // `file_` is declared first and so is built first: it takes its copies of `temporary` and
    // `calls` before the members after it move them away.
    NewJournalFile(UniqueFd fd, std::string temporary, std::string target,
                   std::shared_ptr<SystemCalls> calls)
        : file_(std::move(fd), temporary, calls),
          temporary_(std::move(temporary)),
          target_(std::move(target)),
          calls_(std::move(calls)) {}
    ~NewJournalFile() override {
        // Until the rename has succeeded, the temporary file is removed with the object.
        if (!placed_) calls_->Unlink(temporary_.c_str());
    }

    void Append(std::string_view bytes) override { file_.Append(bytes); }

    void Close() override {
        if (placed_) return;
        // A failed write or sync raises here, before the rename is reached.
        file_.Close();
        if (const int failed = calls_->Rename(temporary_.c_str(), target_.c_str())) {
            throw IoErrorFor(failed, target_);
        }
        // From here on the temporary name is gone, and the destructor must not unlink it.
        placed_ = true;
        // The rename changes the folder's entries, which syncing the file itself does not cover.
        calls_->SyncFolder(ParentFolder(target_).c_str());
    }

  private:
    PosixWritableFile file_;
    std::string temporary_;
    std::string target_;
    std::shared_ptr<SystemCalls> calls_;
    bool placed_ = false;
};

}  // namespace

std::optional<std::string> PosixJournalStore::ResolveFolder(const std::string& folder) {
    // Trailing separators of both kinds are dropped, but one character is kept, so "/" stays "/".
    std::string text = folder;
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    if (text.empty()) return std::nullopt;
    CaseBlindResolver resolver;
    const ResolvedPath resolved = resolver.Resolve(text);
    char real[PATH_MAX];
    if (realpath(resolved.host.c_str(), real) == nullptr || !IsFolder(real)) return std::nullopt;
    return std::string(real);
}

std::string PosixJournalStore::PathOf(const std::string& name) {
    const std::optional<std::string> folder = JournalFolder();
    return folder ? *folder + "/" + name : name;
}

std::unique_ptr<SequentialFile> PosixJournalStore::OpenJournal(const std::string& name) {
    const std::optional<std::string> folder = JournalFolder();
    if (!folder) return nullptr;
    const std::string path = *folder + "/" + name;
    UniqueFd fd = OpenFile(path, O_RDONLY);
    if (!fd.valid()) {
        // Only these two mean that there is no journal. Other errors, such as a denied access, are
        // raised so that the caller does not take an unreadable journal for a missing one.
        if (errno == ENOENT || errno == ENOTDIR) return nullptr;
        throw IoErrorFor(errno, path);
    }
    return std::make_unique<PosixSequentialFile>(std::move(fd), path);
}

std::unique_ptr<WritableFile> PosixJournalStore::CreateJournal(const std::string& name) {
    const std::optional<std::string> folder = JournalFolder();
    if (!folder) throw IoError("Invalid filename", ENOENT);
    if (const int failed = MakeFolders(*folder)) throw IoErrorFor(failed, *folder + "/" + name);
    const std::string target = *folder + "/" + name;
    // One temporary name per journal: a part-written file that a killed run
    // left is emptied and used again.
    const std::string temporary = target + ".tmp";
    UniqueFd fd = OpenFile(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!fd.valid()) throw IoErrorFor(errno, temporary);
    return std::make_unique<NewJournalFile>(std::move(fd), temporary, target, calls_);
}

std::unique_ptr<WritableFile> PosixJournalStore::AppendToJournal(const std::string& name) {
    const std::optional<std::string> folder = JournalFolder();
    if (!folder) throw IoError("Invalid filename", ENOENT);
    const std::string path = *folder + "/" + name;
    // Without O_CREAT a missing journal is an error here; O_APPEND puts each write at the current
    // end of the file.
    UniqueFd fd = OpenFile(path, O_WRONLY | O_APPEND);
    if (!fd.valid()) throw IoErrorFor(errno, path);
    return std::make_unique<PosixWritableFile>(std::move(fd), path, calls_);
}

}  // namespace stowfold::posix
