#include "platform/posix/no_replace_move.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/posix_io.h"

namespace stowfold::posix {
namespace {

bool LacksNoReplaceRename(int error_number) {
    return error_number == EINVAL || error_number == ENOSYS;
}

// Link then unlink, the move without replacing of file systems without the
// rename flag. 0, or the errno of the failed step (both places restored).
int LinkThenUnlink(SystemCalls& calls, const FileAt& from, const FileAt& to) {
    if (const int error_number = calls.Link(from, to)) return error_number;
    if (const int error_number = calls.Unlink(from)) {
        calls.Unlink(to);
        return error_number;
    }
    return 0;
}

// A move within one file system: 0 or the errno of the failure.
int MoveWithinFileSystem(SystemCalls& calls, const FileAt& from, const FileAt& to) {
    const int error_number = calls.RenameNoReplace(from, to);
    if (!LacksNoReplaceRename(error_number)) return error_number;
    return LinkThenUnlink(calls, from, to);
}

bool CopyAcrossFileSystems(SystemCalls& calls, PartCopies& part_copies, const std::string& from,
                           const std::string& to) {
    UniqueFd source = OpenFile(from, O_RDONLY);
    struct stat info;
    if (!source.valid() || fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const std::string target_folder = ParentFolder(to);
    part_copies.RemoveLeftOnce(target_folder);
    std::string temporary;
    UniqueFd copy = PartCopies::Make(target_folder, temporary);
    if (!copy.valid()) return false;
    const bool copied = CopyAll(source.get(), copy.get());
    // The mode (with it the read-only attribute) and the times go with the
    // file where the target file system keeps them; where it does not, the
    // data still moves.
    fchmod(copy.get(), info.st_mode & 07777);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(copy.get(), times);
    const bool durable = copied && calls.SyncFile(copy.get()) == 0;
    // The part-copy's lock stays held by a second descriptor until its name
    // is gone, so that no sweep takes it for one a killed move left.
    const UniqueFd lock_holder(fcntl(copy.get(), F_DUPFD_CLOEXEC, 0));
    if (copy.Close() != 0 || !durable || !lock_holder.valid() ||
        MoveWithinFileSystem(calls, temporary.c_str(), to.c_str()) != 0) {
        calls.Unlink(temporary.c_str());
        return false;
    }
    // The new name reaches the disk before the old one leaves it.
    calls.SyncFolder(target_folder.c_str());
    if (calls.Unlink(from.c_str()) != 0) {
        calls.Unlink(to.c_str());
        return false;
    }
    calls.SyncFolder(ParentFolder(from).c_str());
    return true;
}

}  // namespace

bool MoveNoReplace(SystemCalls& calls, PartCopies& part_copies, const FileAt& from,
                   const FileAt& to) {
    int error_number = MoveWithinFileSystem(calls, from, to);
    if (error_number == ENOENT && (from.InHeldFolder() || to.InHeldFolder())) {
        error_number = MoveWithinFileSystem(calls, from.ByPath(), to.ByPath());
    }
    if (error_number == EXDEV) return CopyAcrossFileSystems(calls, part_copies, from.path, to.path);
    return error_number == 0;
}

}  // namespace stowfold::posix
