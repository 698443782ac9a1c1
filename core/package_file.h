#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/package_header.h"
#include "platform/file_system.h"

namespace stowfold {

// A package's header read from its file: the first kPackageHeaderPrefixSize
// bytes and, below file version 68, the 16 bytes of its GUID-table entry.
// None when the file is not a package or cannot be opened or read. With
// `size`, the file's size when it was opened goes there, when it was.
std::optional<PackageHeader> ReadPackageHeader(FileSystem& file_system, const std::string& path,
                                               std::optional<std::uint64_t>* size = nullptr);

// How two files compare, read whole. kOneFile when both names lead to the
// same file (a link); kOther at the first difference (sizes first) and
// when either cannot be read.
enum class FileComparison { kSameBytes, kOneFile, kOther };
FileComparison CompareFiles(FileSystem& file_system, const std::string& first,
                            const std::string& second);

// Puts a copy of the package at `from` at `to`, never replacing anything,
// when it is `size` bytes long and of `guid`: written in full under a name
// of its own beside `to`, checked again, then moved into place, so that `to`
// never holds part of a copy. Any outcome but kCopied leaves nothing behind.
enum class CopyOutcome { kCopied, kNotThatPackage, kFailed };
CopyOutcome CopyPackage(FileSystem& file_system, const std::string& from, const std::string& to,
                        std::uint64_t size, const PackageGuid& guid);

}  // namespace stowfold
