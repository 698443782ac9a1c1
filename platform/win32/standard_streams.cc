#include "platform/standard_streams.h"

#include <windows.h>

#include <cstdio>

namespace stowfold {
namespace {

// A handle that this process does not hold (none at all, or a number its
// parent handed on without the handle itself) could later be the number of
// a file the program opens, and whatever writes to the standard handle
// (the C runtime's own messages among them) would then write into that file.
bool IsHeld(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

}  // namespace

// Windows raises no signal for a pipe without a reader: the write fails.
void PrepareStandardStreams() {
    struct Stream {
        DWORD id;
        std::FILE* file;
        const char* mode;
        DWORD access;
    };
    const Stream streams[] = {
        {STD_INPUT_HANDLE, stdin, "rb", GENERIC_READ},
        {STD_OUTPUT_HANDLE, stdout, "wb", GENERIC_WRITE},
        {STD_ERROR_HANDLE, stderr, "wb", GENERIC_WRITE},
    };
    for (const Stream& stream : streams) {
        if (IsHeld(GetStdHandle(stream.id))) continue;
        HANDLE null_device = CreateFileA("NUL", stream.access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
        if (null_device == INVALID_HANDLE_VALUE) continue;
        SetStdHandle(stream.id, null_device);
        // The C runtime took its streams' handles when the program started.
        std::freopen("NUL", stream.mode, stream.file);
    }
}

}  // namespace stowfold
