#pragma once

#include <string>
#include <string_view>

#include "core/package_header.h"

namespace stowfold::testing {

// A package of the GUID that `key` (32 hexadecimal digits) names, as the
// game writes it, of file version 69: the header with the GUID at byte 36,
// a name table of one entry, then `body`.
std::string PackageBytes(std::string_view key, std::string_view body = "");
// The same package in the form before version 68 (version 61): the header
// names a GUID table of one entry, at the file's end.
std::string OldFormPackageBytes(std::string_view key, std::string_view body = "");

}  // namespace stowfold::testing
