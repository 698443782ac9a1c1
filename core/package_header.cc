#include "core/package_header.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// Each byte's value as a hexadecimal digit of either case; kNotHex for
// any other byte, a bit that no digit's value has.
constexpr std::uint8_t kNotHex = 0x10;
constexpr std::array<std::uint8_t, 256> kHexValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(kNotHex);
    for (int digit = 0; digit < 10; ++digit) values['0' + digit] = static_cast<std::uint8_t>(digit);
    for (int digit = 0; digit < 6; ++digit) {
        values['A' + digit] = static_cast<std::uint8_t>(10 + digit);
        values['a' + digit] = static_cast<std::uint8_t>(10 + digit);
    }
    return values;
}();

// The GUID whose key `key` is, when it is 32 digits long: false when a byte
// is no digit. One pass, without a branch per digit.
bool ParseGuidKey(std::string_view key, PackageGuid& guid) {
    std::uint8_t seen = 0;
    for (std::size_t word = 0; word < guid.words.size(); ++word) {
        std::uint32_t value = 0;
        for (std::size_t digit = 0; digit < 8; ++digit) {
            const std::uint8_t nibble =
                kHexValues[static_cast<unsigned char>(key[8 * word + digit])];
            seen |= nibble;
            value = value << 4 | (nibble & 0xFU);
        }
        guid.words[word] = value;
    }
    return (seen & kNotHex) == 0;
}

// The eight bytes at `bytes` as a word, the first in its lowest byte.
std::uint64_t LoadEightBytes(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// A word's eight hexadecimal digits, the most significant in the lowest
// byte, as capitals; and the bit that makes each letter among them small.
struct WordDigits {
    std::uint64_t capitals;
    std::uint64_t letter_case;
};

// All eight digits at once: each nibble is spread into a byte of its own,
// then turned into its digit.
WordDigits DigitsOf(std::uint32_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    // The word's bytes, the most significant first, each into 16 bits of
    // its own.
    std::uint64_t spread = __builtin_bswap32(word);
    spread = (spread | spread << 16) & 0x0000FFFF0000FFFFULL;
    spread = (spread | spread << 8) & 0x00FF00FF00FF00FFULL;
    // Each byte's high nibble into the first byte of its 16 bits, its low
    // one into the second.
    constexpr std::uint64_t kLowNibbles = 0x000F000F000F000FULL;
    spread = (spread >> 4 & kLowNibbles) | (spread & kLowNibbles) << 8;
    // Bit 4 of each byte is set by adding 6 exactly where the nibble is
    // above 9, so a letter's.
    const std::uint64_t letters = (spread + kOnes * 6) >> 4 & kOnes;
    return {spread + kOnes * '0' + letters * ('A' - '0' - 10), letters << 5};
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
    std::string key(2 * kPackageGuidSize, '0');
    for (std::size_t word = 0; word < guid.words.size(); ++word) {
        const std::uint64_t digits = DigitsOf(guid.words[word]).capitals;
        for (std::size_t at = 0; at < 8; ++at) {
            key[8 * word + at] = static_cast<char>(digits >> (8 * at) & 0xFF);
        }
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
    if (key.size() != 2 * kPackageGuidSize) return false;
    for (std::size_t word = 0; word < guid.words.size(); ++word) {
        const WordDigits digits = DigitsOf(guid.words[word]);
        // A byte matches its digit in capitals, or a letter's in small ones.
        if (((LoadEightBytes(key.data() + 8 * word) ^ digits.capitals) & ~digits.letter_case) !=
            0) {
            return false;
        }
    }
    return true;
}

}  // namespace stowfold
