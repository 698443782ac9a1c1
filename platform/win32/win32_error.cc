/*
 * Turns Windows error numbers into IoError objects, with a fixed message for four known conditions
 * and the number kept in each.
 */
#include "platform/win32/win32_error.h"

#include <windows.h>

namespace stowfold::win32 {

IoError MakeIoError(unsigned long error_number) {
    const int number = static_cast<int>(error_number);
    switch (error_number) {
        case ERROR_FILE_NOT_FOUND:
            return IoError("File not found", number);
        case ERROR_PATH_NOT_FOUND:
            return IoError("Invalid filename", number);
        case ERROR_TOO_MANY_OPEN_FILES:
            return IoError("Too many open files", number);
        case ERROR_ACCESS_DENIED:
            return IoError("File access denied", number);
        default:
            return IoError("I/O error " + std::to_string(number), number);
    }
}

// Call it right after the failure, since a later API call may replace the thread's last error.
IoError LastIoError() { return MakeIoError(GetLastError()); }

}  // namespace stowfold::win32
