/*
 * Wraps the POSIX descriptor calls so that callers need not deal with interrupted calls or short
 * writes. Opening, reading and writing repeat a call that ends in EINTR; closing does not. ReadAll
 * and CopyAll loop over ReadSome until it returns 0, and CopyAll passes each piece to WriteAll.
 */
#include "platform/posix/posix_io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace stowfold::posix {

UniqueFd::~UniqueFd() { Close(); }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test, moving an object onto itself would close its own descriptor.
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int UniqueFd::Close() {
    if (fd_ < 0) return 0;
    // The member becomes -1 before close(2) runs, so a later Close() or the destructor cannot
    // close the same number again, which by then may belong to another file.
    const int fd = Release();
    // Linux releases the descriptor even when close(2) fails, EINTR included,
    // so it is never retried.
    return close(fd) == 0 ? 0 : errno;
}

UniqueFd OpenFile(const std::string& host_path, int flags, mode_t mode) {
    return OpenFileAt(AT_FDCWD, host_path.c_str(), flags, mode);
}

UniqueFd OpenFileAt(int folder_fd, const char* name, int flags, mode_t mode) {
    int fd;
    do {
        fd = openat(folder_fd, name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

ssize_t ReadSome(int fd, char* buffer, std::size_t room) {
    ssize_t got;
    do {
        got = read(fd, buffer, room);
    } while (got < 0 && errno == EINTR);
    return got;
}

ssize_t ReadSomeAt(int fd, char* buffer, std::size_t room, off_t offset) {
    ssize_t got;
    do {
        got = pread(fd, buffer, room, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

int ReadAll(int fd, std::string& bytes) {
    char buffer[16384];
    for (;;) {
        const ssize_t got = ReadSome(fd, buffer, sizeof buffer);
        // What was read before the failure stays appended to `bytes`.
        if (got < 0) return errno;
        if (got == 0) return 0;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        // write(2) takes no byte only when it cannot: the disk is full.
        if (written == 0) return ENOSPC;
        // If write(2) takes 4 of 10 bytes, the next turn offers the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

bool CopyAll(int from_fd, int to_fd) {
    constexpr std::size_t kPiece = 64 * 1024;
    std::vector<char> buffer(kPiece);
    for (;;) {
        const ssize_t got = ReadSome(from_fd, buffer.data(), buffer.size());
        if (got < 0) return false;
        if (got == 0) return true;
        if (WriteAll(to_fd, std::string_view(buffer.data(), static_cast<std::size_t>(got))) != 0) {
            return false;
        }
    }
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives "."; a trailing slash counts as a separator, so
// "/a/" gives "/a".
std::string ParentFolder(const std::string& host_path) {
    const auto last = host_path.find_last_of('/');
    if (last == std::string::npos) return ".";
    if (last == 0) return "/";
    return host_path.substr(0, last);
}

bool IsFolder(const std::string& host_path) {
    struct stat info;
    // A path that stat(2) cannot examine, for whatever reason, counts as no folder.
    return stat(host_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace stowfold::posix
