#include "platform/posix/system_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace stowfold::posix {
namespace {

int ErrnoOf(int result) { return result == 0 ? 0 : errno; }

}  // namespace

int SystemCalls::RenameNoReplace(const char* from, const char* to) {
#if defined(__linux__) && defined(SYS_renameat2)
    // The raw call, since older C libraries have no renameat2 wrapper.
    constexpr unsigned int kRenameNoReplace = 1;
    return ErrnoOf(
        static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, kRenameNoReplace)));
#else
    (void)from;
    (void)to;
    return ENOSYS;
#endif
}

int SystemCalls::Link(const char* from, const char* to) { return ErrnoOf(link(from, to)); }

int SystemCalls::Unlink(const char* path) { return ErrnoOf(unlink(path)); }

}  // namespace stowfold::posix
