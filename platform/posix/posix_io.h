#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace stowfold::posix {

// The descriptor-level helpers of the POSIX layer, shared by the file
// system, the move without replacing and the store file. Opens, reads and
// writes that a signal interrupts (EINTR) are retried; failures report
// their errno.

// Owns a file descriptor; closes it when it goes, ignoring the result.
class UniqueFd final {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives up ownership without closing.
    int Release();
    // Closes the descriptor; 0 or the errno of close(2). The descriptor is
    // released either way.
    int Close();

  private:
    int fd_ = -1;
};

// open(2) with O_CLOEXEC added; invalid, with errno set, on failure.
UniqueFd OpenFile(const std::string& host_path, int flags, mode_t mode = 0);
// openat(2) of `name` within the open folder `folder_fd` (AT_FDCWD: a path),
// with O_CLOEXEC added.
UniqueFd OpenFileAt(int folder_fd, const char* name, int flags, mode_t mode = 0);

// One read(2) of up to `room` bytes: the count (0 at the end of the file),
// or -1 with errno set.
ssize_t ReadSome(int fd, char* buffer, std::size_t room);

// One pread(2) of up to `room` bytes from byte `offset` on: the count (0 at
// or past the end of the file), or -1 with errno set.
ssize_t ReadSomeAt(int fd, char* buffer, std::size_t room, off_t offset);

// Appends everything from the descriptor's position to its end to `bytes`.
// 0 or the errno of the failed read.
int ReadAll(int fd, std::string& bytes);

// Writes every byte, however many write(2) calls that takes. 0 or the errno
// of the failed write.
int WriteAll(int fd, std::string_view bytes);

// Appends everything from one descriptor's position to its end to the
// other. True when all was copied.
bool CopyAll(int from_fd, int to_fd);

// The folder part of a host path ("." for a bare name, "/" for a name at
// the root).
std::string ParentFolder(const std::string& host_path);

// True iff the host path names a folder, following a symbolic link.
bool IsFolder(const std::string& host_path);

}  // namespace stowfold::posix
