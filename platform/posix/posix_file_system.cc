#include "platform/posix/posix_file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <utility>

#include "platform/posix/file_form.h"
#include "platform/posix/io_error_posix.h"
#include "platform/posix/no_replace_move.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_io.h"

namespace stowfold::posix {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

bool StatOf(const std::string& host_path, struct stat& info) {
    return stat(host_path.c_str(), &info) == 0;
}

bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// An existing file (not a folder) that is read-only.
bool IsReadOnlyFile(const std::string& host_path) {
    struct stat info;
    return StatOf(host_path, info) && !S_ISDIR(info.st_mode) && IsReadOnly(info);
}

// Whether a resolved path is a folder, following a symbolic link. kNeither
// when nothing is there, or a link leads nowhere.
enum class Answer { kYes, kNo, kNeither };

Answer IsFolder(const ResolvedPath& path) {
    if (!path.found) return Answer::kNeither;
    if (path.type == EntryType::kFolder) return Answer::kYes;
    if (path.type == EntryType::kFile) return Answer::kNo;
    struct stat info;
    if (!StatOf(path.host, info)) return Answer::kNeither;
    return S_ISDIR(info.st_mode) ? Answer::kYes : Answer::kNo;
}

// Opens a file, not a folder, for reading only, with `extra_flags`; `info`
// is what the open file is.
UniqueFd OpenExistingFile(const std::string& host_path, int extra_flags, struct stat& info) {
    UniqueFd fd = OpenFile(host_path, O_RDONLY | extra_flags);
    if (!fd.valid()) throw IoErrorFor(errno, host_path);
    if (fstat(fd.get(), &info) != 0) throw IoErrorFor(errno, host_path);
    if (S_ISDIR(info.st_mode)) throw IoErrorFor(EISDIR, host_path);
    return fd;
}

}  // namespace

PosixFileSystem::PosixFileSystem() : PosixFileSystem(std::make_shared<SystemCalls>()) {}

PosixFileSystem::PosixFileSystem(std::shared_ptr<SystemCalls> calls) : calls_(std::move(calls)) {}

const ResolvedPath& PosixFileSystem::Resolved(const std::string& path) {
    resolver_.Resolve(path, resolved_);
    return resolved_;
}

bool PosixFileSystem::FolderExists(const std::string& path) {
    return IsFolder(Resolved(path)) == Answer::kYes;
}

bool PosixFileSystem::FileExists(const std::string& path) {
    return IsFolder(Resolved(path)) == Answer::kNo;
}

FilePresence PosixFileSystem::FilePresenceOf(const std::string& path) {
    const ResolvedPath& file = Resolved(path);
    if (file.unsure) return FilePresence::kUnknown;
    if (!file.found || file.type == EntryType::kFolder) return FilePresence::kAbsent;
    if (file.type == EntryType::kFile) return FilePresence::kPresent;
    struct stat info;
    if (!StatOf(file.host, info)) {
        // A link that leads nowhere names no file; one that cannot be
        // followed may.
        return errno == ENOENT || errno == ENOTDIR ? FilePresence::kAbsent : FilePresence::kUnknown;
    }
    return S_ISDIR(info.st_mode) ? FilePresence::kAbsent : FilePresence::kPresent;
}

bool PosixFileSystem::NameTaken(const std::string& path) {
    // As the move: a folder that cannot be listed may hold the name unseen.
    resolver_.ResolveNewName(path, resolved_);
    return resolved_.found || resolved_.unsure;
}

bool PosixFileSystem::MoveWithoutReplacing(const std::string& from, const std::string& to) {
    // The listings answer for both ends, so a move costs the rename alone.
    // A stale answer is safe: a source gone meanwhile fails the rename, and
    // the target's exact name is refused by the no-replace call itself if
    // it exists (made meanwhile or not). A missing target folder fails the
    // rename too.
    const ResolvedPath& source = Resolved(from);
    if (!source.found || source.type == EntryType::kFolder) return false;
    ResolvedPath& target = other_resolved_;
    resolver_.ResolveNewName(to, target);
    // A target that exists in any case is never replaced, and one in a
    // folder that cannot be listed may exist in another case.
    if (target.found || target.unsure) return false;
    if (!MoveNoReplace(*calls_, part_copies_, source.host, target.host)) return false;
    resolver_.NoteRemoved(source.folder, source.name);
    resolver_.NoteCreated(target.folder, target.name, source.type);
    return true;
}

bool PosixFileSystem::Remove(const std::string& path) {
    const ResolvedPath& file = Resolved(path);
    if (!file.found || IsReadOnlyFile(file.host)) return false;
    if (calls_->Unlink(file.host.c_str()) != 0) return false;
    resolver_.NoteRemoved(file.folder, file.name);
    return true;
}

std::optional<std::uint64_t> PosixFileSystem::FileSize(const std::string& path) {
    struct stat info;
    if (!StatOf(Resolved(path).host, info) || S_ISDIR(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

FileAttributes PosixFileSystem::ReadAttributes(const std::string& path) {
    struct stat info;
    if (!StatOf(Resolved(path).host, info)) return kInvalidAttributes;
    return IsReadOnly(info) ? kAttrReadOnly : kAttrNormal;
}

bool PosixFileSystem::WriteAttributes(const std::string& path, FileAttributes attributes) {
    if (attributes == kInvalidAttributes) return false;
    const std::string& host = Resolved(path).host;
    struct stat info;
    if (!StatOf(host, info)) return false;
    const mode_t mode =
        (attributes & kAttrReadOnly) != 0 ? info.st_mode & ~kAnyWriteBit : info.st_mode | S_IWUSR;
    return chmod(host.c_str(), mode & 07777) == 0;
}

bool PosixFileSystem::ReplaceAtomically(const std::string& replacement, const std::string& target) {
    const ResolvedPath& from = Resolved(replacement);
    ResolvedPath& to = other_resolved_;
    resolver_.Resolve(target, to);
    if (!from.found || from.type == EntryType::kFolder) return false;
    if (to.found && IsReadOnlyFile(to.host)) return false;
    if (!ReplaceKeepingForm(*calls_, from.host, to.host)) return false;
    resolver_.NoteRemoved(from.folder, from.name);
    // A link stays a link; the file behind it was replaced.
    if (!to.found || to.type != EntryType::kSymlink) {
        resolver_.NoteCreated(to.folder, to.name, from.type);
    }
    return true;
}

std::unique_ptr<SequentialFile> PosixFileSystem::OpenReader(const std::string& path) {
    std::string host = resolver_.Resolve(path).host;
    struct stat info;
    UniqueFd fd = OpenExistingFile(host, 0, info);
    return std::make_unique<PosixSequentialFile>(std::move(fd), std::move(host));
}

std::unique_ptr<RandomAccessFile> PosixFileSystem::OpenRandomAccess(const std::string& path) {
    std::string host = resolver_.Resolve(path).host;
    // O_NONBLOCK: opening a pipe does not wait for a writer; it has no
    // effect on the reads of a plain file, the only kind read at offsets.
    struct stat info;
    UniqueFd fd = OpenExistingFile(host, O_NONBLOCK, info);
    if (!S_ISREG(info.st_mode)) throw IoErrorFor(EACCES, host);
    return std::make_unique<PosixRandomAccessFile>(
        std::move(fd), std::move(host), static_cast<std::uint64_t>(info.st_size),
        FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)});
}

std::unique_ptr<WritableFile> PosixFileSystem::CreateWriter(const std::string& path) {
    const ResolvedPath file = resolver_.Resolve(path);
    // The layer's own refusal, the same for root as for a user.
    if (file.found && IsReadOnlyFile(file.host)) throw IoErrorFor(EACCES, file.host);
    UniqueFd fd = OpenFile(file.host, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!fd.valid()) throw IoErrorFor(errno, file.host);
    if (!file.found) resolver_.NoteCreated(file.folder, file.name, EntryType::kFile);
    return std::make_unique<PosixWritableFile>(std::move(fd), file.host, calls_);
}

void PosixFileSystem::ForgetCachedListings() {
    resolver_.Forget();
    part_copies_.Forget();
}

}  // namespace stowfold::posix
