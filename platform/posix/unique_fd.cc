#include "platform/posix/unique_fd.h"

#include <errno.h>
#include <unistd.h>

namespace stowfold::posix {

UniqueFd::~UniqueFd() { Close(); }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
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
    const int fd = Release();
    // Linux releases the descriptor even when close(2) fails, EINTR included,
    // so it is never retried.
    return close(fd) == 0 ? 0 : errno;
}

}  // namespace stowfold::posix
