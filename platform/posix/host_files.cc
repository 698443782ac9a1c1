/*
 * Makes the POSIX implementations of the platform's file system and locale, a new object owned by
 * the caller per call.
 */
#include <memory>

#include "platform/platform.h"
#include "platform/posix/cp1252_locale.h"
#include "platform/posix/posix_file_system.h"

namespace stowfold {

std::unique_ptr<FileSystem> MakeHostFileSystem() {
    return std::make_unique<posix::PosixFileSystem>();
}

std::unique_ptr<Locale> MakeHostLocale() { return std::make_unique<posix::Cp1252Locale>(); }

}  // namespace stowfold
