#pragma once

#include <string>

#include "platform/errors.h"

namespace stowfold::posix {

// The error of a reader or writer of the host path `host_path` that failed
// with `error_number` (an errno value): "File not found" when the file is
// missing from an existing folder, "Invalid filename" when its folder is
// missing, "Too many open files", "File access denied", or "I/O error <n>".
IoError IoErrorFor(int error_number, const std::string& host_path);

// "I/O error <n>", the error of no condition of its own.
IoError OtherIoError(int error_number);

}  // namespace stowfold::posix
