#include "core/package_header.h"

#include <array>
#include <cstdint>

#include "core/byte_scan.h"

namespace stowfold {

namespace {

constexpr std::size_t kVersionAt = 4;
constexpr std::size_t kLicenseeVersionAt = 6;
constexpr std::size_t kFlagsAt = 8;
// The GUID from version 68 on; before it, the GUID table's count and offset.
constexpr std::size_t kGuidAt = 36;
constexpr std::size_t kGuidCountAt = 36;
constexpr std::size_t kGuidTableAt = 40;
constexpr std::size_t kOldPrefixSize = 44;

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The caller has checked that the bytes are there.
std::uint16_t Read16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t Read32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Read16(bytes, at)) |
           static_cast<std::uint32_t>(Read16(bytes, at + 2)) << 16;
}

PackageGuid ReadGuid(std::string_view bytes, std::size_t at) {
    PackageGuid guid;
    for (std::size_t word = 0; word < guid.words.size(); ++word) {
        guid.words[word] = Read32(bytes, at + 4 * word);
    }
    return guid;
}

// The eight bytes at `bytes` as a word, the first in its lowest byte.
std::uint64_t LoadEightBytes(const char* bytes) {
    std::uint64_t word = 0;
    for (int at = 7; at >= 0; --at) word = word << 8 | static_cast<unsigned char>(bytes[at]);
    return word;
}

// The value of eight hexadecimal digits of either case, the first the most
// significant, all in one word: false when a byte is no digit. Each byte is
// tested and turned into its digit's value in the word at once.
bool ParseEightDigits(const char* digits, std::uint32_t& value) {
    using byte_scan::kHighs;
    using byte_scan::kOnes;
    const std::uint64_t word = LoadEightBytes(digits);
    // Capital letters become small ones (other bytes change too, but no
    // other byte becomes a small letter).
    const std::uint64_t folded = word | kOnes * 0x20;
    const std::uint64_t decimal =
        ~(byte_scan::MarkBelow(word, '0') | byte_scan::MarkAbove(word, '9')) & kHighs;
    const std::uint64_t letter =
        ~(byte_scan::MarkBelow(folded, 'a') | byte_scan::MarkAbove(folded, 'f')) & kHighs;
    if ((decimal | letter) != kHighs) return false;
    // A digit's low four bits are its value; a letter's, its value less 9.
    const std::uint64_t nibbles = (word & kOnes * 0x0F) + 9 * (letter >> 7);
    // Pairs of digits into bytes, pairs of bytes into 16-bit halves, the
    // first of each pair the more significant.
    constexpr std::uint64_t kEvenNibbles = 0x000F000F000F000FULL;
    const std::uint64_t bytes = (nibbles & kEvenNibbles) << 4 | (nibbles >> 8 & kEvenNibbles);
    constexpr std::uint64_t kEvenBytes = 0x000000FF000000FFULL;
    const std::uint64_t halves = (bytes & kEvenBytes) << 8 | (bytes >> 16 & kEvenBytes);
    value = static_cast<std::uint32_t>((halves & 0xFFFF) << 16 | (halves >> 32 & 0xFFFF));
    return true;
}

// The GUID whose key `key` is, when it is 32 digits long: false when a byte
// is no digit.
bool ParseGuidKey(std::string_view key, PackageGuid& guid) {
    for (std::size_t word = 0; word < guid.words.size(); ++word) {
        if (!ParseEightDigits(key.data() + 8 * word, guid.words[word])) return false;
    }
    return true;
}

}  // namespace

HeaderPrefix ParseHeaderPrefix(std::string_view bytes, std::uint64_t file_size) {
    if (file_size < bytes.size()) bytes = bytes.substr(0, static_cast<std::size_t>(file_size));
    HeaderPrefix prefix;
    if (bytes.size() < kOldPrefixSize || Read32(bytes, 0) != kPackageTag) return prefix;
    prefix.header.file_version = Read16(bytes, kVersionAt);
    prefix.header.licensee_version = Read16(bytes, kLicenseeVersionAt);
    prefix.header.package_flags = Read32(bytes, kFlagsAt);

    if (prefix.header.file_version >= kFirstVersionWithHeaderGuid) {
        if (bytes.size() < kGuidAt + kPackageGuidSize) return prefix;
        prefix.header.guid = ReadGuid(bytes, kGuidAt);
        prefix.status = HeaderPrefix::Status::kComplete;
        return prefix;
    }

    // Both fields are 32 bits wide, so the sum cannot overflow 64 bits.
    const std::uint64_t count = Read32(bytes, kGuidCountAt);
    const std::uint64_t table = Read32(bytes, kGuidTableAt);
    if (count == 0) return prefix;
    const std::uint64_t last_entry = table + (count - 1) * kPackageGuidSize;
    if (last_entry + kPackageGuidSize > file_size) return prefix;
    prefix.guid_entry_offset = last_entry;
    prefix.status = HeaderPrefix::Status::kNeedsGuidEntry;
    return prefix;
}

std::optional<PackageHeader> FinishHeader(const HeaderPrefix& prefix, std::string_view guid_entry) {
    switch (prefix.status) {
        case HeaderPrefix::Status::kNotAPackage:
            return std::nullopt;
        case HeaderPrefix::Status::kComplete:
            return prefix.header;
        case HeaderPrefix::Status::kNeedsGuidEntry:
            break;
    }
    if (guid_entry.size() < kPackageGuidSize) return std::nullopt;
    PackageHeader header = prefix.header;
    header.guid = ReadGuid(guid_entry, 0);
    return header;
}

std::optional<PackageHeader> ParsePackageHeader(std::string_view file) {
    const HeaderPrefix prefix = ParseHeaderPrefix(file, file.size());
    std::string_view guid_entry;
    if (prefix.status == HeaderPrefix::Status::kNeedsGuidEntry) {
        // The prefix promises the entry lies within the file.
        guid_entry =
            file.substr(static_cast<std::size_t>(prefix.guid_entry_offset), kPackageGuidSize);
    }
    return FinishHeader(prefix, guid_entry);
}

std::string GuidKey(const PackageGuid& guid) {
    std::string key;
    key.reserve(2 * kPackageGuidSize);
    for (std::uint32_t word : guid.words) {
        for (int shift = 28; shift >= 0; shift -= 4) key += kHexDigits[(word >> shift) & 0xF];
    }
    return key;
}

bool IsGuidKey(std::string_view key) { return GuidOfKey(key).has_value(); }

std::optional<PackageGuid> GuidOfKey(std::string_view key) {
    PackageGuid guid;
    if (key.size() != 2 * kPackageGuidSize || !ParseGuidKey(key, guid)) return std::nullopt;
    return guid;
}

bool GuidMatchesKey(const PackageGuid& guid, std::string_view key) {
    const std::optional<PackageGuid> keyed = GuidOfKey(key);
    return keyed && *keyed == guid;
}

}  // namespace stowfold
