#include "platform/posix/file_form.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/part_copies.h"
#include "platform/posix/posix_io.h"

namespace stowfold::posix {
namespace {

// Gives the file at `host_path` the form of the file `old` describes.
bool GiveFormOf(const std::string& host_path, const struct stat& old) {
    const UniqueFd file = OpenFile(host_path, O_RDONLY | O_NOFOLLOW);
    return file.valid() && TakeFormOf(file.get(), old);
}

// 0, or the errno of the failed rename.
int RenameAndSync(SystemCalls& calls, const std::string& from, const std::string& to) {
    if (const int error_number = calls.Rename(from.c_str(), to.c_str())) return error_number;
    // The rename has happened; a failed sync cannot undo it.
    calls.SyncFolder(ParentFolder(to).c_str());
    return 0;
}

// The file behind a link on another file system than the replacement:
// copied beside it with the old form, synced, renamed over it.
bool CopyOver(SystemCalls& calls, const std::string& replacement, const std::string& replaced,
              const struct stat* old) {
    const UniqueFd source = OpenFile(replacement, O_RDONLY);
    if (!source.valid()) return false;
    std::string temporary;
    UniqueFd copy = PartCopies::Make(ParentFolder(replaced), temporary);
    if (!copy.valid()) return false;
    const bool made = CopyAll(source.get(), copy.get()) &&
                      (old == nullptr || TakeFormOf(copy.get(), *old)) &&
                      calls.SyncFile(copy.get()) == 0;
    const UniqueFd lock_holder(fcntl(copy.get(), F_DUPFD_CLOEXEC, 0));
    if (copy.Close() != 0 || !made || !lock_holder.valid() ||
        RenameAndSync(calls, temporary, replaced) != 0) {
        calls.Unlink(temporary.c_str());
        return false;
    }
    calls.Unlink(replacement.c_str());
    return true;
}

}  // namespace

bool ReplaceKeepingForm(SystemCalls& calls, const std::string& replacement,
                        const std::string& target) {
    const std::string replaced = FileBehindLinks(target);
    struct stat old;
    const bool had_old = stat(replaced.c_str(), &old) == 0;
    if (had_old && !GiveFormOf(replacement, old)) return false;
    const int error_number = RenameAndSync(calls, replacement, replaced);
    if (error_number == 0) return true;
    if (error_number != EXDEV || replaced == target) return false;
    return CopyOver(calls, replacement, replaced, had_old ? &old : nullptr);
}

std::string FileBehindLinks(const std::string& host_path) {
    constexpr int kMostLinks = 40;  // the kernel's own limit (ELOOP)
    std::string path = host_path;
    std::vector<char> target(PATH_MAX + 1);
    for (int followed = 0; followed < kMostLinks; ++followed) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        const ssize_t size = readlink(path.c_str(), target.data(), target.size());
        if (size <= 0 || static_cast<std::size_t>(size) >= target.size()) return host_path;
        std::string next(target.data(), static_cast<std::size_t>(size));
        if (next.front() != '/') {
            const std::string folder = ParentFolder(path);
            next = (folder == "/" ? std::string() : folder) + "/" + next;
        }
        path = std::move(next);
    }
    return host_path;
}

bool TakeFormOf(int fd, const struct stat& old) {
    // The owner first: a change of owner clears the set-id bits, which the
    // mode then gives back.
    if (geteuid() == 0 && fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Even root cannot give an owner that the user namespace does not
        // map, or one on a file system without owners. The file is still
        // replaced: an index left behind would list packages that the run
        // has moved away.
    }
    return fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace stowfold::posix
