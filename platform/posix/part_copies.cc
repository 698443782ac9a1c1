/*
 * Makes and sweeps the temporary files of moves across file systems, with flock as the sign that a
 * move still lives. Make locks a new file before handing it out; RemoveLeftOnce deletes a matching
 * file only after taking its lock without waiting. Both can meet on a file made but not yet
 * locked, which Make detects by its link count.
 */
#include "platform/posix/part_copies.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>

namespace stowfold::posix {
namespace {

constexpr std::string_view kPrefix = ".stowfold-move-";
constexpr std::size_t kUniquePartSize = 6;  // mkostemp's "XXXXXX"

// A match has exactly 21 characters: 15 of prefix and 6 filled in by mkostemp, which are not
// checked.
bool IsPartCopyName(std::string_view name) {
    return name.size() == kPrefix.size() + kUniquePartSize && name.starts_with(kPrefix);
}

// A signal that interrupts the wait is not a failure, so the call is repeated.
int LockFile(int fd, int how) {
    int result;
    do {
        result = flock(fd, how);
    } while (result != 0 && errno == EINTR);
    return result;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

UniqueFd PartCopies::Make(const std::string& folder, std::string& name) {
    // A sweep may take the lock of a new part-copy between its making and
    // its locking, and remove it: the name is then gone, and another is made.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string temporary = folder + "/" + std::string(kPrefix) + "XXXXXX";
        UniqueFd copy(mkostemp(temporary.data(), O_CLOEXEC));
        if (!copy.valid()) return copy;
        struct stat info;
        if (LockFile(copy.get(), LOCK_EX) != 0 || fstat(copy.get(), &info) != 0) {
            copy.Close();
            unlink(temporary.c_str());
            return UniqueFd();
        }
        if (info.st_nlink > 0) {
            name = std::move(temporary);
            return copy;
        }
    }
    return UniqueFd();
}

void PartCopies::RemoveLeftOnce(const std::string& folder) {
    // The folder is marked before it is listed, so a failed opendir is not retried until Forget().
    if (!swept_.insert(folder).second) return;
    std::unique_ptr<DIR, DirCloser> listing(opendir(folder.c_str()));
    if (listing == nullptr) return;
    const int folder_fd = dirfd(listing.get());
    while (const dirent* entry = readdir(listing.get())) {
        if (!IsPartCopyName(entry->d_name)) continue;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a pipe of such a name from
        // stalling the sweep.
        UniqueFd file(openat(folder_fd, entry->d_name,
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.valid() || LockFile(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // Only the file that was locked goes, not one put under its name since.
        struct stat locked;
        struct stat named;
        if (fstat(file.get(), &locked) != 0 || !S_ISREG(locked.st_mode) ||
            fstatat(folder_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_ino != locked.st_ino || named.st_dev != locked.st_dev) {
            continue;
        }
        // The lock is held until `file` closes, so a Make waiting for it wakes to zero links.
        unlinkat(folder_fd, entry->d_name, 0);
    }
}

}  // namespace stowfold::posix
