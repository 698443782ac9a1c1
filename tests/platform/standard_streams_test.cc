// The standard streams as a program finds them when it is started from a
// service or a script with some of them closed: each gets the null device,
// so that no file the program opens takes its place.
#include "platform/standard_streams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/child_process.h"
#endif

namespace stowfold::testing {
namespace {

#ifndef _WIN32
bool IsNullDevice(int fd) {
    struct stat opened;
    struct stat null_device;
    return fstat(fd, &opened) == 0 && stat("/dev/null", &null_device) == 0 &&
           opened.st_rdev == null_device.st_rdev && S_ISCHR(opened.st_mode);
}

// The checks run in a forked child that closes its own descriptors; each
// failure ends it with a status of its own.
TEST(StandardStreamsTest, ClosedDescriptorsGetTheNullDeviceAndNoFileTakesTheirPlace) {
    const TempDir dir;
    const std::string file = (dir.path() / "opened").string();
    for (const int closed_mask : {0b001, 0b010, 0b011, 0b100, 0b111}) {
        SCOPED_TRACE("closed: " + std::to_string(closed_mask));
        const int status = RunForked([&] {
            for (int fd = 0; fd <= 2; ++fd) {
                if ((closed_mask >> fd) & 1) close(fd);
            }
            PrepareStandardStreams();
            for (int fd = 0; fd <= 2; ++fd) {
                if (((closed_mask >> fd) & 1) && !IsNullDevice(fd)) _exit(10 + fd);
            }
            if (open(file.c_str(), O_WRONLY | O_CREAT, 0600) <= 2) _exit(20);
        });
        EXPECT_EQ(status, 0);
    }
}

TEST(StandardStreamsTest, AWriteToAPipeWithoutAReaderFailsInsteadOfEndingTheProgram) {
    const int status = RunForked([] {
        PrepareStandardStreams();
        int ends[2];
        if (pipe(ends) != 0) _exit(10);
        close(ends[0]);
        if (write(ends[1], "x", 1) != -1 || errno != EPIPE) _exit(11);
    });
    EXPECT_EQ(status, 0);
}
#else
// The C runtime's standard error as it was, put back after each case.
class SavedStandardError {
  public:
    SavedStandardError() : handle_(GetStdHandle(STD_ERROR_HANDLE)), fd_(_dup(2)) {}
    ~SavedStandardError() {
        std::fflush(stderr);
        _dup2(fd_, 2);
        _close(fd_);
        SetStdHandle(STD_ERROR_HANDLE, handle_);
    }
    SavedStandardError(const SavedStandardError&) = delete;
    SavedStandardError& operator=(const SavedStandardError&) = delete;

  private:
    HANDLE handle_;
    int fd_;
};

// None at all, and a number the process does not hold (as a parent may hand
// on a handle without letting the child inherit it).
TEST(StandardStreamsTest, AStandardHandleNotHeldGetsTheNullDevice) {
    for (HANDLE given : {HANDLE(nullptr), INVALID_HANDLE_VALUE, HANDLE(std::uintptr_t{0x7FF0})}) {
        SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(given));
        const SavedStandardError saved;
        SetStdHandle(STD_ERROR_HANDLE, given);
        PrepareStandardStreams();
        const HANDLE now = GetStdHandle(STD_ERROR_HANDLE);
        EXPECT_NE(now, given);
        EXPECT_EQ(GetFileType(now), static_cast<DWORD>(FILE_TYPE_CHAR));
        EXPECT_GE(std::fputs("to the null device\n", stderr), 0);
        EXPECT_EQ(std::fflush(stderr), 0);
    }
}
#endif

}  // namespace
}  // namespace stowfold::testing
