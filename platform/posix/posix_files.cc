/*
 * Turns the descriptor calls of posix_io into file objects that raise an IoError for the host path
 * they were given. Reads go straight to the descriptor, in sequence or by offset. Writes gather in
 * a 64 KiB buffer, which goes out when the next piece no longer fits and at Close(), which then
 * syncs and closes. A writer destroyed without Close() drops what it still holds in the buffer.
 */
#include "platform/posix/posix_files.h"

#include <errno.h>

#include <limits>
#include <utility>

#include "platform/posix/io_error_posix.h"

namespace stowfold::posix {

PosixSequentialFile::PosixSequentialFile(UniqueFd fd, std::string host_path)
    : fd_(std::move(fd)), host_path_(std::move(host_path)) {}

std::size_t PosixSequentialFile::Read(char* buffer, std::size_t room) {
    if (!fd_.valid()) throw OtherIoError(EBADF);
    const ssize_t got = ReadSome(fd_.get(), buffer, room);
    if (got < 0) throw IoErrorFor(errno, host_path_);
    return static_cast<std::size_t>(got);
}

void PosixSequentialFile::Close() {
    // UniqueFd::Close() gives 0 when there is nothing left to close, so a second Close() does
    // nothing.
    const int error_number = fd_.Close();
    if (error_number != 0) throw IoErrorFor(error_number, host_path_);
}

PosixRandomAccessFile::PosixRandomAccessFile(UniqueFd fd, std::string host_path, std::uint64_t size,
                                             FileIdentity identity)
    : fd_(std::move(fd)), host_path_(std::move(host_path)), size_(size), identity_(identity) {}

std::size_t ReadFullyAt(int fd, std::uint64_t offset, char* buffer, std::size_t room,
                        const std::string& host_path) {
    // pread(2) may stop short of the end; only 0 means the end is reached.
    std::size_t done = 0;
    // With offset 100, room 100 and 40 bytes got at first, the next turn asks for 60 bytes at
    // offset 140 and puts them at buffer + 40.
    while (done < room) {
        const std::uint64_t at = offset + done;
        // No file reaches past the largest off_t.
        if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) break;
        const ssize_t got = ReadSomeAt(fd, buffer + done, room - done, static_cast<off_t>(at));
        if (got < 0) throw IoErrorFor(errno, host_path);
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t PosixRandomAccessFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t room) {
    if (!fd_.valid()) throw OtherIoError(EBADF);
    return ReadFullyAt(fd_.get(), offset, buffer, room, host_path_);
}

void PosixRandomAccessFile::Close() {
    const int error_number = fd_.Close();
    if (error_number != 0) throw IoErrorFor(error_number, host_path_);
}

PosixWritableFile::PosixWritableFile(UniqueFd fd, std::string host_path,
                                     std::shared_ptr<SystemCalls> calls)
    : fd_(std::move(fd)), host_path_(std::move(host_path)), calls_(std::move(calls)) {
    buffer_.reserve(kBufferSize);
}

void PosixWritableFile::Append(std::string_view bytes) {
    // With 65,000 bytes held, a piece of 1,000 would make 66,000, over the limit of 65,536: the
    // 65,000 are written first, and the 1,000 then start the emptied buffer.
    if (buffer_.size() + bytes.size() <= kBufferSize) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return;
    }
    // The held bytes must go out before a long piece is written directly, or the file would have
    // them in the wrong order.
    FlushBuffer();
    if (bytes.size() >= kBufferSize) {
        WriteAll(bytes);
    } else {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }
}

void PosixWritableFile::Close() {
    if (!fd_.valid()) return;
    try {
        FlushBuffer();
        if (const int error_number = calls_->SyncFile(fd_.get())) {
            throw IoErrorFor(error_number, host_path_);
        }
    } catch (const IoError&) {
        // The descriptor is given up here too, and the result of this close is dropped so that the
        // first error is the one raised. A later Close() then returns at once.
        fd_.Close();
        throw;
    }
    const int error_number = fd_.Close();
    if (error_number != 0) throw IoErrorFor(error_number, host_path_);
}

void PosixWritableFile::FlushBuffer() {
    if (buffer_.empty()) return;
    // The buffer is emptied even when the write fails: a failed write is
    // never repeated.
    struct ClearOnExit {
        std::vector<char>& buffer;
        ~ClearOnExit() { buffer.clear(); }
    } clear_on_exit{buffer_};
    WriteAll(std::string_view(buffer_.data(), buffer_.size()));
}

void PosixWritableFile::WriteAll(std::string_view bytes) {
    if (!fd_.valid()) throw OtherIoError(EBADF);
    // The qualifier is needed: inside the class, a plain WriteAll would name this method and not
    // the function of posix_io.
    if (const int error_number = posix::WriteAll(fd_.get(), bytes)) {
        throw IoErrorFor(error_number, host_path_);
    }
}

}  // namespace stowfold::posix
