/*
 * Turns an errno value into an IoError that pairs a readable text with the number; values without
 * a text of their own get the numbered message.
 */
#include "platform/posix/io_error_posix.h"

#include <errno.h>

#include "platform/posix/posix_io.h"

namespace stowfold::posix {

IoError OtherIoError(int error_number) {
    std::string message = "I/O error ";
    message += std::to_string(error_number);
    return IoError(message, error_number);
}

IoError IoErrorFor(int error_number, const std::string& host_path) {
    switch (error_number) {
        case ENOENT:
            // ENOENT alone does not tell a missing file from a missing folder, so the parent is
            // looked up after the failure.
            if (IsFolder(ParentFolder(host_path))) return IoError("File not found", error_number);
            return IoError("Invalid filename", error_number);
        case ENOTDIR:
            return IoError("Invalid filename", error_number);
        case EMFILE:
        case ENFILE:
            return IoError("Too many open files", error_number);
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return IoError("File access denied", error_number);
        default:
            return OtherIoError(error_number);
    }
}

}  // namespace stowfold::posix
