/*
 * Carries out file moves, removals and syncs with the POSIX calls of the same purpose, turning
 * each failure into the errno value that it returns.
 */
#include "platform/posix/system_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include "platform/posix/posix_io.h"

namespace stowfold::posix {
namespace {

// Reads errno at once, before a later call can change it.
int ErrnoOf(int result) { return result == 0 ? 0 : errno; }

}  // namespace

int SystemCalls::RenameNoReplace(const FileAt& from, const FileAt& to) {
#if defined(__linux__) && defined(SYS_renameat2)
    // The raw call, since older C libraries have no renameat2 wrapper.
    constexpr unsigned int kRenameNoReplace = 1;
    return ErrnoOf(static_cast<int>(
        syscall(SYS_renameat2, from.folder, from.name, to.folder, to.name, kRenameNoReplace)));
#else
    (void)from;
    (void)to;
    // Callers see the same error as from a kernel without the call.
    return ENOSYS;
#endif
}

int SystemCalls::Link(const FileAt& from, const FileAt& to) {
    // Flag 0 links a symbolic link itself rather than its target.
    return ErrnoOf(linkat(from.folder, from.name, to.folder, to.name, 0));
}

int SystemCalls::Unlink(const FileAt& file) { return ErrnoOf(unlinkat(file.folder, file.name, 0)); }

int SystemCalls::Rename(const char* from, const char* to) { return ErrnoOf(rename(from, to)); }

int SystemCalls::SyncFile(int fd) { return ErrnoOf(fsync(fd)); }

int SystemCalls::SyncFolder(const char* folder) {
    UniqueFd opened = OpenFile(folder, O_RDONLY | O_DIRECTORY);
    if (!opened.valid()) return errno;
    const int sync_error = ErrnoOf(fsync(opened.get()));
    const int close_error = opened.Close();
    // The sync failure comes first; a failed close counts only after a good sync.
    return sync_error != 0 ? sync_error : close_error;
}

}  // namespace stowfold::posix
