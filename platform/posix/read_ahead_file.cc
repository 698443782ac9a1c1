/*
 * Answers reads from bytes fetched earlier and opens the file only when a read needs more or
 * OpenAll() asks for it. An object enters itself in the shared list when built and leaves it once
 * opened, closed or destroyed, because the list holds plain pointers. An open is tried once: its
 * failure is kept and raised by later reads until Close().
 */
#include "platform/posix/read_ahead_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/posix/io_error_posix.h"
#include "platform/posix/posix_files.h"

namespace stowfold::posix {

ReadAheadFile::ReadAheadFile(std::string host_path, const FileHead& head,
                             std::shared_ptr<UnopenedFiles> unopened)
    : host_path_(std::move(host_path)), head_(head), unopened_(std::move(unopened)) {
    unopened_->Add(this);
}

ReadAheadFile::~ReadAheadFile() {
    if (state_ == State::kUnopened) unopened_->Remove(this);
}

bool ReadAheadFile::IsInHead(std::uint64_t offset, std::size_t room) const {
    if (head_.bytes_size == head_.size) return true;
    // The first test keeps the subtraction from wrapping, and the sum of offset and room, which
    // could overflow, is never formed. With a head of 4,096 bytes, a read of 100 at 4,000 is
    // refused, as only 96 are left.
    return offset <= head_.bytes_size && room <= head_.bytes_size - offset;
}

void ReadAheadFile::Open() {
    if (state_ != State::kUnopened) return;
    unopened_->Remove(this);
    // As OpenRandomAccess opens: a pipe put there meanwhile does not wait.
    fd_ = OpenFile(host_path_, O_RDONLY | O_NONBLOCK);
    struct stat info;
    if (!fd_.valid() || fstat(fd_.get(), &info) != 0) {
        error_number_ = errno;
    } else if (FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                            static_cast<std::uint64_t>(info.st_ino)} != head_.identity ||
               static_cast<std::uint64_t>(info.st_size) != head_.size) {
        // The file read ahead is no longer at its path.
        error_number_ = ENOENT;
    }
    if (error_number_ != 0) {
        // The descriptor may be open but lead to another file. The result of closing it is
        // ignored, so the error already noted is kept.
        fd_.Close();
        state_ = State::kFailed;
        return;
    }
    state_ = State::kOpen;
}

std::size_t ReadAheadFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t room) {
    if (state_ == State::kUnopened && IsInHead(offset, room)) {
        // Also keeps the subtraction below from wrapping. When the head is the whole file of 1,000
        // bytes, a read of 400 at 900 gets 100, and one at 1,000 gets 0.
        if (offset >= head_.bytes_size) return 0;
        const std::size_t got = std::min<std::uint64_t>(room, head_.bytes_size - offset);
        std::memcpy(buffer, head_.bytes.data() + offset, got);
        return got;
    }
    Open();
    switch (state_) {
        case State::kOpen:
            return ReadFullyAt(fd_.get(), offset, buffer, room, host_path_);
        case State::kFailed:
            throw IoErrorFor(error_number_, host_path_);
        case State::kUnopened:
        case State::kClosed:
            break;
    }
    throw OtherIoError(EBADF);
}

void ReadAheadFile::Close() {
    if (state_ == State::kUnopened) unopened_->Remove(this);
    // The state changes before the descriptor is closed, so the object counts as closed even if
    // that raises.
    const State was = std::exchange(state_, State::kClosed);
    if (was != State::kOpen) return;
    const int error_number = fd_.Close();
    if (error_number != 0) throw IoErrorFor(error_number, host_path_);
}

void UnopenedFiles::Remove(ReadAheadFile* file) { std::erase(files_, file); }

void UnopenedFiles::OpenAll() {
    std::vector<ReadAheadFile*> files;
    // Open() removes the file from `files_`, which would upset a loop over that same vector; the
    // loop therefore runs over a list taken out of it.
    files.swap(files_);
    for (ReadAheadFile* file : files) file->Open();
}

}  // namespace stowfold::posix
