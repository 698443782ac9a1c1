#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stowfold {

// A package's header is little-endian: the tag (4 bytes), the file version
// (2), the licensee version (2), the package flags (4), six 4-byte counts and
// offsets of the name, export and import tables, then, from file version 68
// on, the GUID (16 bytes). Before 68, bytes 36 and 40 hold instead the count
// and offset of a table of 16-byte GUIDs whose last entry is the package's.
inline constexpr std::uint32_t kPackageTag = 0x9E2A83C1;
inline constexpr std::uint16_t kFirstVersionWithHeaderGuid = 68;
inline constexpr std::size_t kPackageGuidSize = 16;
// How many of a file's first bytes to read before anything else.
inline constexpr std::size_t kPackageHeaderPrefixSize = 52;

// Four little-endian 32-bit words, in file order.
struct PackageGuid {
    std::array<std::uint32_t, 4> words{};
    friend bool operator==(const PackageGuid&, const PackageGuid&) = default;
};

struct PackageHeader {
    std::uint16_t file_version = 0;
    std::uint16_t licensee_version = 0;
    std::uint32_t package_flags = 0;
    PackageGuid guid;
    friend bool operator==(const PackageHeader&, const PackageHeader&) = default;
};

// What a file's first bytes say about it.
struct HeaderPrefix {
    enum class Status {
        kNotAPackage,
        kComplete,        // `header` is whole
        kNeedsGuidEntry,  // `header` lacks only the GUID: the 16 bytes at guid_entry_offset
    };
    Status status = Status::kNotAPackage;
    PackageHeader header;
    std::uint64_t guid_entry_offset = 0;
};

// Reads the header from `bytes`, the file's first bytes (at least the first
// min(file_size, kPackageHeaderPrefixSize) of them; bytes at or past
// file_size are ignored). Not a package when the file ends before its GUID,
// has another tag, or holds a GUID table with no entries or with its last
// entry past the file's end. kNeedsGuidEntry promises that entry lies
// within file_size.
HeaderPrefix ParseHeaderPrefix(std::string_view bytes, std::uint64_t file_size);

// The whole header, given the prefix and the 16 bytes read at its
// guid_entry_offset (ignored unless it needs them); none when the prefix is
// not a package or fewer than 16 bytes came.
std::optional<PackageHeader> FinishHeader(const HeaderPrefix& prefix, std::string_view guid_entry);

// Both steps over a file held whole in memory.
std::optional<PackageHeader> ParsePackageHeader(std::string_view file);

// The cache's name for a package: each word as 8 capital hexadecimal
// digits, 32 in all.
std::string GuidKey(const PackageGuid& guid);

// The GUID whose key `key` is, in either case; none when `key` is not 32
// hexadecimal digits.
std::optional<PackageGuid> GuidOfKey(std::string_view key);

// True iff `key` is 32 hexadecimal digits, of either case.
bool IsGuidKey(std::string_view key);

// True iff `key` is the GUID's key, compared without regard to case; false
// for a key of any other form.
bool GuidMatchesKey(const PackageGuid& guid, std::string_view key);

}  // namespace stowfold
