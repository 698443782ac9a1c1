#include "platform/posix/io_error_posix.h"

#include <errno.h>
#include <sys/stat.h>

namespace stowfold::posix {
namespace {

bool IsFolder(const std::string& host_path) {
    struct stat info;
    return stat(host_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

IoError OtherIoError(int error_number) {
    std::string message = "I/O error ";
    message += std::to_string(error_number);
    return IoError(message, error_number);
}

std::string HostFolderOf(const std::string& host_path) {
    const auto last = host_path.find_last_of('/');
    if (last == std::string::npos) return ".";
    if (last == 0) return "/";
    return host_path.substr(0, last);
}

IoError IoErrorFor(int error_number, const std::string& host_path) {
    switch (error_number) {
        case ENOENT:
            if (IsFolder(HostFolderOf(host_path))) return IoError("File not found", error_number);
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
