#pragma once

#include <string>

#include "platform/errors.h"

namespace stowfold::win32 {

// The I/O error for a Windows error number (a GetLastError() value): the
// number keeps its message's condition, every other number reads
// "I/O error <number>".
IoError MakeIoError(unsigned long error_number);

// The same for the calling thread's last error.
IoError LastIoError();

}  // namespace stowfold::win32
