#include "tests/support/package_bytes.h"

#include <cstdint>
#include <string>

namespace stowfold::testing {

namespace {

void Put32(std::string& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift & 0xFF);
}

// Tag, versions and flags, then the counts and offsets of the name, export
// and import tables.
std::string CommonHeader(std::uint16_t version) {
    std::string bytes;
    Put32(bytes, kPackageTag);
    Put32(bytes, version);  // and a licensee version of 0
    Put32(bytes, 0x00000401);
    for (std::uint32_t field : {1u, 64u, 0u, 74u, 0u, 74u}) Put32(bytes, field);
    return bytes;
}

std::string GuidBytes(const PackageGuid& guid) {
    std::string bytes;
    for (std::uint32_t word : guid.words) Put32(bytes, word);
    return bytes;
}

const std::string kNameTable("\x05None\0\x10\x07\0\0", 10);

// The GUID that a 32-digit key names.
PackageGuid KeyGuid(std::string_view key) { return GuidOfKey(key).value(); }

}  // namespace

std::string PackageBytes(std::string_view key, std::string_view body) {
    std::string bytes = CommonHeader(69) + GuidBytes(KeyGuid(key));
    // One generation: its export and name counts.
    for (std::uint32_t field : {1u, 0u, 1u}) Put32(bytes, field);
    return bytes + kNameTable + std::string(body);
}

std::string OldFormPackageBytes(std::string_view key, std::string_view body) {
    std::string bytes = CommonHeader(61);
    const std::size_t table = bytes.size() + 8 + kNameTable.size() + body.size();
    Put32(bytes, 1);
    Put32(bytes, static_cast<std::uint32_t>(table));
    return bytes + kNameTable + std::string(body) + GuidBytes(KeyGuid(key));
}

}  // namespace stowfold::testing
