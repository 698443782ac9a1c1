#include "platform/posix/posix_file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <thread>
#include <utility>

#include "platform/posix/file_form.h"
#include "platform/posix/io_error_posix.h"
#include "platform/posix/no_replace_move.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_io.h"

namespace stowfold::posix {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// Whether a call named from a held folder found its entry missing, so that
// it is tried again by the whole path: the held folder may have been
// removed, or replaced by another of its path, since it was opened.
bool MissingInHeldFolder(const FileAt& place, int error_number) {
    return place.InHeldFolder() && error_number == ENOENT;
}

// stat(2) of an entry, following a link; errno set on failure.
bool StatOf(const FileAt& place, struct stat& info) {
    if (fstatat(place.folder, place.name, &info, 0) == 0) return true;
    return MissingInHeldFolder(place, errno) && stat(place.path, &info) == 0;
}

bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// An existing file (not a folder) that is read-only.
bool IsReadOnlyFile(const FileAt& place) {
    struct stat info;
    return StatOf(place, info) && !S_ISDIR(info.st_mode) && IsReadOnly(info);
}

// Whether a resolved path is a folder, following a symbolic link. kNeither
// when nothing is there, or a link leads nowhere.
enum class Answer { kYes, kNo, kNeither };

Answer IsFolder(const ResolvedPath& path) {
    if (!path.found) return Answer::kNeither;
    if (path.type == EntryType::kFolder) return Answer::kYes;
    if (path.type == EntryType::kFile) return Answer::kNo;
    struct stat info;
    if (!StatOf(FileAt(path.host.c_str()), info)) return Answer::kNeither;
    return S_ISDIR(info.st_mode) ? Answer::kYes : Answer::kNo;
}

// Opens a file, not a folder, for reading only, with `extra_flags`; `info`
// is what the open file is.
UniqueFd OpenExistingFile(const FileAt& place, int extra_flags, struct stat& info) {
    const int flags = O_RDONLY | extra_flags;
    UniqueFd fd = OpenFileAt(place.folder, place.name, flags);
    if (!fd.valid() && MissingInHeldFolder(place, errno)) fd = OpenFileAt(AT_FDCWD, place.path, flags);
    if (!fd.valid()) throw IoErrorFor(errno, place.path);
    if (fstat(fd.get(), &info) != 0) throw IoErrorFor(errno, place.path);
    if (S_ISDIR(info.st_mode)) throw IoErrorFor(EISDIR, place.path);
    return fd;
}

}  // namespace

PosixFileSystem::PosixFileSystem() : PosixFileSystem(std::make_shared<SystemCalls>()) {}

PosixFileSystem::PosixFileSystem(std::shared_ptr<SystemCalls> calls)
    : calls_(std::move(calls)),
      read_ahead_(ReadAheadThreadsFor(std::thread::hardware_concurrency())) {}

const ResolvedPath& PosixFileSystem::Resolved(const std::string& path) {
    if (!path.empty() && path == resolved_text_) return resolved_;
    resolver_.Resolve(path, resolved_);
    if (resolved_.found && !resolved_.unsure) {
        resolved_text_.assign(path);
    } else {
        ForgetResolved();
    }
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
    if (!StatOf(resolver_.PlaceOf(file), info)) {
        // A link that leads nowhere names no file; one that cannot be
        // followed may.
        return errno == ENOENT || errno == ENOTDIR ? FilePresence::kAbsent : FilePresence::kUnknown;
    }
    return S_ISDIR(info.st_mode) ? FilePresence::kAbsent : FilePresence::kPresent;
}

bool PosixFileSystem::NameTaken(const std::string& path) {
    // As the move: a folder that cannot be listed may hold the name unseen.
    // Asked between the lookups of a package's file, it leaves them be.
    return resolver_.NewNameTaken(path, other_resolved_);
}

bool PosixFileSystem::MoveWithoutReplacing(const std::string& from, const std::string& to) {
    unopened_->OpenAll();
    // The listings answer for both ends, so a move costs the rename alone.
    // A stale answer is safe: a source gone meanwhile fails the rename, and
    // the target's exact name is refused by the no-replace call itself if
    // it exists (made meanwhile or not). A missing target folder fails the
    // rename too.
    switch (resolver_.ListedMoveEnds(from, to, listed_move_)) {
        case CaseBlindResolver::MoveAnswer::kTaken:
            return false;
        case CaseBlindResolver::MoveAnswer::kFree:
            if (!MoveNoReplace(*calls_, part_copies_, resolver_.PlaceOf(listed_move_.source),
                               resolver_.PlaceOf(listed_move_.target()))) {
                return false;
            }
            ForgetResolved();
            read_ahead_.ForgetMoved(listed_move_);
            resolver_.NoteMoved(listed_move_);
            return true;
        case CaseBlindResolver::MoveAnswer::kAsk:
            break;
    }
    const ResolvedPath& source = Resolved(from);
    if (!source.found || source.type == EntryType::kFolder) return false;
    ResolvedPath& target = other_resolved_;
    resolver_.ResolveNewName(to, target);
    // A target that exists in any case is never replaced, and one in a
    // folder that cannot be listed may exist in another case.
    if (target.found || target.unsure) return false;
    if (!MoveNoReplace(*calls_, part_copies_, resolver_.PlaceOf(source),
                       resolver_.PlaceOf(target))) {
        return false;
    }
    ForgetResolved();
    read_ahead_.ForgetChanged(source);
    read_ahead_.ForgetChanged(target);
    resolver_.NoteRemoved(source);
    resolver_.NoteCreated(target, source.type);
    return true;
}

bool PosixFileSystem::Remove(const std::string& path) {
    unopened_->OpenAll();
    const ResolvedPath& file = Resolved(path);
    if (!file.found) return false;
    const FileAt place = resolver_.PlaceOf(file);
    if (IsReadOnlyFile(place)) return false;
    int error_number = calls_->Unlink(place);
    if (MissingInHeldFolder(place, error_number)) error_number = calls_->Unlink(place.ByPath());
    if (error_number != 0) return false;
    ForgetResolved();
    read_ahead_.ForgetChanged(file);
    resolver_.NoteRemoved(file);
    return true;
}

std::optional<std::uint64_t> PosixFileSystem::FileSize(const std::string& path) {
    const ResolvedPath& file = Resolved(path);
    const FileAt place = resolver_.PlaceOf(file);
    if (const std::optional<std::uint64_t> read_ahead = read_ahead_.Take(file, place)) {
        return read_ahead;
    }
    struct stat info;
    if (!StatOf(place, info) || S_ISDIR(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

FileAttributes PosixFileSystem::ReadAttributes(const std::string& path) {
    struct stat info;
    if (!StatOf(resolver_.PlaceOf(Resolved(path)), info)) return kInvalidAttributes;
    return IsReadOnly(info) ? kAttrReadOnly : kAttrNormal;
}

bool PosixFileSystem::WriteAttributes(const std::string& path, FileAttributes attributes) {
    unopened_->OpenAll();
    if (attributes == kInvalidAttributes) return false;
    const ResolvedPath& file = Resolved(path);
    struct stat info;
    if (!StatOf(resolver_.PlaceOf(file), info)) return false;
    const mode_t mode =
        (attributes & kAttrReadOnly) != 0 ? info.st_mode & ~kAnyWriteBit : info.st_mode | S_IWUSR;
    read_ahead_.ForgetChanged(file);
    return chmod(file.host.c_str(), mode & 07777) == 0;
}

bool PosixFileSystem::ReplaceAtomically(const std::string& replacement, const std::string& target) {
    unopened_->OpenAll();
    const ResolvedPath& from = Resolved(replacement);
    ResolvedPath& to = other_resolved_;
    resolver_.Resolve(target, to);
    if (!from.found || from.type == EntryType::kFolder) return false;
    if (to.found && IsReadOnlyFile(FileAt(to.host.c_str()))) return false;
    if (!ReplaceKeepingForm(*calls_, from.host, to.host)) return false;
    ForgetResolved();
    read_ahead_.ForgetChanged(from);
    read_ahead_.ForgetChanged(to);
    resolver_.NoteRemoved(from);
    // A link stays a link; the file behind it was replaced.
    if (!to.found || to.type != EntryType::kSymlink) resolver_.NoteCreated(to, from.type);
    return true;
}

std::unique_ptr<SequentialFile> PosixFileSystem::OpenReader(const std::string& path) {
    const ResolvedPath& file = Resolved(path);
    struct stat info;
    UniqueFd fd = OpenExistingFile(resolver_.PlaceOf(file), 0, info);
    return std::make_unique<PosixSequentialFile>(std::move(fd), file.host);
}

std::unique_ptr<RandomAccessFile> PosixFileSystem::OpenRandomAccess(const std::string& path) {
    const ResolvedPath& file = Resolved(path);
    const FileAt place = resolver_.PlaceOf(file);
    if (const std::optional<FileHead> head = read_ahead_.TakeHead(file, place)) {
        return std::make_unique<ReadAheadFile>(file.host, *head, unopened_);
    }
    // O_NONBLOCK: opening a pipe does not wait for a writer; it has no
    // effect on the reads of a plain file, the only kind read at offsets.
    struct stat info;
    UniqueFd fd = OpenExistingFile(place, O_NONBLOCK, info);
    if (!S_ISREG(info.st_mode)) throw IoErrorFor(EACCES, file.host);
    return std::make_unique<PosixRandomAccessFile>(
        std::move(fd), file.host, static_cast<std::uint64_t>(info.st_size),
        FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)});
}

std::unique_ptr<WritableFile> PosixFileSystem::CreateWriter(const std::string& path) {
    unopened_->OpenAll();
    const ResolvedPath& file = Resolved(path);
    // The layer's own refusal, the same for root as for a user.
    if (file.found && IsReadOnlyFile(FileAt(file.host.c_str()))) {
        throw IoErrorFor(EACCES, file.host);
    }
    UniqueFd fd = OpenFile(file.host, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!fd.valid()) throw IoErrorFor(errno, file.host);
    read_ahead_.ForgetChanged(file);
    if (!file.found) resolver_.NoteCreated(file, EntryType::kFile);
    ForgetResolved();
    return std::make_unique<PosixWritableFile>(std::move(fd), file.host, calls_);
}

void PosixFileSystem::ForgetCachedListings() {
    read_ahead_.Stop();
    ForgetResolved();
    resolver_.Forget();
    part_copies_.Forget();
}

}  // namespace stowfold::posix
