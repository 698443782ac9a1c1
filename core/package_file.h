#pragma once

#include <optional>
#include <string>

#include "core/package_header.h"
#include "platform/file_system.h"

namespace stowfold {

// A package's header read from its file: the first kPackageHeaderPrefixSize
// bytes and, below file version 68, the 16 bytes of its GUID-table entry.
// None when the file is not a package or cannot be opened or read.
std::optional<PackageHeader> ReadPackageHeader(FileSystem& file_system, const std::string& path);

// True iff both files can be read whole and hold the same bytes; false at
// the first difference (sizes first) and when either cannot be read.
bool SameBytes(FileSystem& file_system, const std::string& first, const std::string& second);

}  // namespace stowfold
