// The package-header reader on any bytes: it never reads outside what it is
// given, what it reports comes from the bytes where the header keeps it, the
// two-step read (prefix, then GUID entry) agrees with the read of the whole
// file, and a GUID's key is a key that matches it in either case.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/package_header.h"
#include "fuzz/scratch_folder.h"

namespace {

using stowfold::HeaderPrefix;
using stowfold::kPackageGuidSize;
using stowfold::kPackageHeaderPrefixSize;
using stowfold::PackageGuid;
using stowfold::PackageHeader;
using stowfold::fuzz::Require;

std::uint32_t Little32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Copies into a buffer of exactly that size, so that a read past it is a
// heap overflow the address sanitizer reports.
std::string_view ExactCopy(std::vector<char>& buffer, std::string_view bytes) {
    buffer.assign(bytes.begin(), bytes.end());
    buffer.shrink_to_fit();
    return {buffer.data(), buffer.size()};
}

// The two steps a caller takes on a file it reads piece by piece.
std::optional<PackageHeader> ReadInTwoSteps(std::string_view file, std::uint64_t file_size) {
    std::vector<char> prefix_buffer;
    const std::string_view prefix =
        ExactCopy(prefix_buffer, file.substr(0, std::min(file.size(), kPackageHeaderPrefixSize)));
    const HeaderPrefix parsed = stowfold::ParseHeaderPrefix(prefix, file_size);
    std::vector<char> entry_buffer;
    std::string_view entry;
    if (parsed.status == HeaderPrefix::Status::kNeedsGuidEntry) {
        Require(parsed.guid_entry_offset + kPackageGuidSize <= file_size,
                "the GUID entry lies within the file");
        // Past the bytes at hand, the entry reads as nothing: a short read.
        if (parsed.guid_entry_offset < file.size()) {
            entry = ExactCopy(
                entry_buffer,
                file.substr(static_cast<std::size_t>(parsed.guid_entry_offset), kPackageGuidSize));
        }
    }
    return stowfold::FinishHeader(parsed, entry);
}

void CheckKey(const PackageGuid& guid, std::string_view other) {
    const std::string key = stowfold::GuidKey(guid);
    Require(stowfold::IsGuidKey(key), "a GUID's key is a key");
    Require(stowfold::GuidMatchesKey(guid, key), "a GUID matches its key");
    std::string lowered = key;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    Require(stowfold::GuidMatchesKey(guid, lowered), "a GUID matches its key in small letters");
    if (stowfold::GuidMatchesKey(guid, other)) {
        std::string raised(other);
        for (char& c : raised) {
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        }
        Require(raised == key, "a matching key is the GUID's key in some case");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::optional<PackageHeader> header = stowfold::ParsePackageHeader(file);
    Require(ReadInTwoSteps(file, size) == header, "reading in two steps gives the same header");
    // A longer file than the bytes at hand: whatever the offsets say, the
    // reader stays within the prefix it was given.
    ReadInTwoSteps(file, std::uint64_t{size} + 1'000'000);

    if (!header) return 0;
    Require(Little32(file, 0) == stowfold::kPackageTag, "a package starts with the tag");
    Require(header->file_version == (data[4] | data[5] << 8), "the file version is bytes 4 and 5");
    Require(header->licensee_version == (data[6] | data[7] << 8),
            "the licensee version is bytes 6 and 7");
    Require(header->package_flags == Little32(file, 8), "the flags are bytes 8 to 11");
    if (header->file_version >= stowfold::kFirstVersionWithHeaderGuid) {
        for (std::size_t word = 0; word < 4; ++word) {
            Require(header->guid.words[word] == Little32(file, 36 + 4 * word),
                    "from version 68 the GUID is bytes 36 to 51");
        }
    }
    CheckKey(header->guid, file.substr(size - std::min<std::size_t>(size, 32)));
    return 0;
}
