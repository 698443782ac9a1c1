/*
 * Checks how package headers are parsed and how a package's GUID is written as a text key, using
 * files built byte by byte in memory. Helpers append little-endian fields, and two builders on top
 * of them make the two layouts, with the GUID in the header or in a table elsewhere. Parsing is
 * tested in one call over a whole file and in two steps, where a prefix is parsed first and
 * FinishHeader then takes the GUID entry if one is still needed. The last tests turn GUIDs into
 * keys and back and compare them.
 */
#include "core/package_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stowfold {
namespace {

// Each field's bytes differ from its neighbours' and read otherwise in the
// other byte order, so a field read from the wrong place or the wrong way
// round shows.
constexpr std::uint16_t kLicenseeVersion = 0x0203;
// Stored as 01 80 00 00; read in the other byte order it would be 0x01800000.
constexpr std::uint32_t kFlags = 0x00008001;
constexpr PackageGuid kGuid = {{0x8B4CF5D1, 0x11D3A2E6, 0x5000A28C, 0x1B6D1A04}};
// The older GUIDs fill the table entries before a package's own, so a parser that takes the wrong
// entry returns one of these and fails the comparison.
constexpr PackageGuid kOlderGuid = {{0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10}};
constexpr PackageGuid kOldestGuid = {{0xA1A2A3A4, 0xB1B2B3B4, 0xC1C2C3C4, 0xD1D2D3D4}};

// Shifts and masks fix the order whatever the host's own is: 0x0203 becomes the bytes 03 02.
void Put16(std::string& bytes, std::uint16_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

// The low half goes first, which with Put16 makes the whole word little-endian.
void Put32(std::string& bytes, std::uint32_t value) {
    Put16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// Each word is turned round on its own while the words keep their order, so kOlderGuid starts 04
// 03 02 01, then 08 07 06 05.
std::string GuidBytes(const PackageGuid& guid) {
    std::string bytes;
    for (std::uint32_t word : guid.words) Put32(bytes, word);
    return bytes;
}

// The 36 bytes of both forms: tag, versions, flags, then the counts and
// offsets of the name, export and import tables.
std::string CommonHeader(std::uint16_t version, std::uint32_t tag = kPackageTag) {
    std::string bytes;
    Put32(bytes, tag);
    Put16(bytes, version);
    Put16(bytes, kLicenseeVersion);
    Put32(bytes, kFlags);
    // These six fill bytes 12 to 35, so whatever a builder appends next starts at byte 36.
    for (std::uint32_t field : {12u, 68u, 3u, 170u, 5u, 190u}) Put32(bytes, field);
    return bytes;
}

// Some table bytes, standing for the names, exports and imports.
std::string Body() { return std::string("\x04None\0\x10\x07\0\0\x05Core\0\x10\x07\0\0", 20); }

// From version 68: the GUID at byte 36, then one generation (its export and
// name counts), then the tables.
std::string NewFormPackage(std::uint16_t version, const PackageGuid& guid) {
    std::string bytes = CommonHeader(version) + GuidBytes(guid);
    // The generation repeats the 3 exports and 12 names that CommonHeader states.
    for (std::uint32_t field : {1u, 3u, 12u}) Put32(bytes, field);
    return bytes + Body();
}

// Before version 68: the GUID table's count and offset at bytes 36 and 40,
// then whatever else the file holds.
std::string OldFormHeader(std::uint16_t version, std::uint32_t guid_count,
                          std::uint32_t guid_table) {
    // The size is the same for any arguments: 36 bytes, 8 for the count and offset, and 20 of
    // Body, 64 in all. OldFormPackage and the tests rely on this to place a table right behind it.
    std::string bytes = CommonHeader(version);
    Put32(bytes, guid_count);
    Put32(bytes, guid_table);
    return bytes + Body();
}

// Before version 68, with the GUID table ending the file, as the game
// writes it: every save of the package so far, its own last.
std::string OldFormPackage(std::uint16_t version, const std::vector<PackageGuid>& guids) {
    // Measured on a header with dummy arguments, since the real one needs this offset before it
    // can be built.
    const std::uint32_t table = static_cast<std::uint32_t>(OldFormHeader(0, 0, 0).size());
    std::string bytes = OldFormHeader(version, static_cast<std::uint32_t>(guids.size()), table);
    for (const PackageGuid& guid : guids) bytes += GuidBytes(guid);
    return bytes;
}

// Licensee version and flags are the ones CommonHeader puts in every file, so cases differ only in
// version and GUID.
PackageHeader Expected(std::uint16_t version, const PackageGuid& guid) {
    return {version, kLicenseeVersion, kFlags, guid};
}

// A file and what parsing it must give; an empty `header` means that the file must be refused.
// `what` names the case when it fails.
struct FileCase {
    const char* what;
    std::string file;
    std::optional<PackageHeader> header;
};

TEST(PackageHeaderTest, ReadsBothFormsAndRefusesWhatIsNoPackage) {
    // 64, the first byte behind an old-form header. A table there is valid only if GUID bytes were
    // appended; one at 64 - 16 + 1 = 49 would end at 65, one byte too far.
    const std::uint32_t old_size = static_cast<std::uint32_t>(OldFormHeader(61, 1, 0).size());
    // The two wrapping cases need offsets worked out in more than 32 bits. 0x10000000 entries of
    // 16 bytes make 2^32, so the last entry, at 52 + 2^32 - 16, would wrap to byte 36, inside the
    // file. With two entries at 0xFFFFFFF0, the last would wrap to byte 0.
    const FileCase cases[] = {
        {"version 69", NewFormPackage(69, kGuid), Expected(69, kGuid)},
        {"version 68, the first with the GUID in the header", NewFormPackage(68, kGuid),
         Expected(68, kGuid)},
        {"version 67, the package's own GUID last of three",
         OldFormPackage(67, {kOldestGuid, kOlderGuid, kGuid}), Expected(67, kGuid)},
        {"version 61 with one GUID", OldFormPackage(61, {kGuid}), Expected(61, kGuid)},
        {"the GUID table inside the file, not at its end",
         OldFormHeader(61, 1, old_size) + GuidBytes(kGuid) + Body(), Expected(61, kGuid)},
        {"the tag in the other byte order",
         std::string("\x9E\x2A\x83\xC1") + NewFormPackage(69, kGuid).substr(4), std::nullopt},
        {"another tag", CommonHeader(69, 0x9E2A83C0) + NewFormPackage(69, kGuid).substr(36),
         std::nullopt},
        {"a text file", "[Setup]\r\nProduct=UnrealTournament\r\nVersion=436\r\nExe=System\r\n",
         std::nullopt},
        {"an empty file", "", std::nullopt},
        {"a GUID table of no entries", OldFormHeader(61, 0, 44), std::nullopt},
        {"a GUID table past the file's end", OldFormHeader(61, 1, old_size), std::nullopt},
        {"a GUID table ending one byte past the file's end",
         OldFormHeader(61, 1, old_size - kPackageGuidSize + 1), std::nullopt},
        {"a GUID table whose size wraps 32 bits back onto the header",
         OldFormHeader(61, 0x10000000, 52), std::nullopt},
        {"a GUID table whose offset wraps 32 bits to the file's start",
         OldFormHeader(61, 2, 0xFFFFFFF0), std::nullopt},
        {"a GUID table of the largest count and offset", OldFormHeader(61, 0xFFFFFFFF, 0xFFFFFFFF),
         std::nullopt},
    };
    for (const FileCase& c : cases) {
        EXPECT_EQ(ParsePackageHeader(c.file), c.header) << c.what;
    }
}

TEST(PackageHeaderTest, AFileCutAnywhereBeforeItsGuidIsNoPackage) {
    // Both files end with the last byte of their own GUID, so every shorter cut must be refused.
    // For version 69 this holds only while kPackageHeaderPrefixSize is the end of the header's
    // GUID.
    const FileCase whole[] = {
        {"version 69", NewFormPackage(69, kGuid).substr(0, kPackageHeaderPrefixSize),
         Expected(69, kGuid)},
        {"version 67", OldFormPackage(67, {kOlderGuid, kGuid}), Expected(67, kGuid)},
    };
    for (const FileCase& c : whole) {
        for (std::size_t cut = 0; cut < c.file.size(); ++cut) {
            EXPECT_EQ(ParsePackageHeader(c.file.substr(0, cut)), std::nullopt)
                << c.what << " cut to " << cut << " bytes";
        }
        // The uncut file must parse, or the refusals above would prove nothing about the cuts.
        EXPECT_EQ(ParsePackageHeader(c.file), c.header) << c.what;
    }
}

TEST(PackageHeaderTest, TheGuidIsFourLittleEndianWords) {
    std::string file = CommonHeader(69);
    // Bytes 00 to 0F in file order; the first four, 00 01 02 03, make the word 0x03020100, which
    // the key starts with.
    for (int i = 0; i < 16; ++i) file += static_cast<char>(i);
    const std::optional<PackageHeader> header = ParsePackageHeader(file);
    ASSERT_TRUE(header);
    EXPECT_EQ(GuidKey(header->guid), "03020100070605040B0A09080F0E0D0C");
}

TEST(PackageHeaderTest, APrefixNamesTheGuidEntryToReadFromTheFile) {
    const std::string file = OldFormPackage(67, {kOldestGuid, kOlderGuid, kGuid});
    const std::string prefix = file.substr(0, kPackageHeaderPrefixSize);
    const HeaderPrefix parsed = ParseHeaderPrefix(prefix, file.size());
    // The prefix ends before the table, so the parse can only say where the GUID lies. The later
    // checks use that offset, hence the ASSERTs.
    ASSERT_EQ(parsed.status, HeaderPrefix::Status::kNeedsGuidEntry);
    EXPECT_EQ(parsed.header.file_version, 67);
    EXPECT_EQ(parsed.header.licensee_version, kLicenseeVersion);
    EXPECT_EQ(parsed.header.package_flags, kFlags);
    // The table starts at 64 and holds three entries, so the last is at 64 + 2 * 16 = 96 in a file
    // of 112 bytes.
    ASSERT_EQ(parsed.guid_entry_offset, file.size() - kPackageGuidSize);

    const std::string entry = file.substr(parsed.guid_entry_offset);
    EXPECT_EQ(FinishHeader(parsed, entry), Expected(67, kGuid));
    EXPECT_EQ(FinishHeader(parsed, entry.substr(0, kPackageGuidSize - 1)), std::nullopt)
        << "a short read of the entry";

    // The same prefix with a stated size of 111: the entry would end at 112, and the parse must
    // refuse it without seeing the table.
    EXPECT_EQ(ParseHeaderPrefix(prefix, file.size() - 1).status, HeaderPrefix::Status::kNotAPackage)
        << "the entry one byte past the file's end";
}

TEST(PackageHeaderTest, APrefixOfTheHeaderGuidNeedsNoMoreBytes) {
    const std::string file = NewFormPackage(69, kGuid);
    // The stated size is far larger than the bytes given, as when only the start of a big file was
    // read.
    const HeaderPrefix parsed =
        ParseHeaderPrefix(file.substr(0, kPackageHeaderPrefixSize), 1'000'000);
    ASSERT_EQ(parsed.status, HeaderPrefix::Status::kComplete);
    // A complete prefix already holds the GUID, so an empty entry does no harm.
    EXPECT_EQ(FinishHeader(parsed, ""), Expected(69, kGuid));

    EXPECT_EQ(ParseHeaderPrefix(file, kPackageHeaderPrefixSize - 1).status,
              HeaderPrefix::Status::kNotAPackage)
        << "bytes at or past the file's size do not count";
    // A refused prefix stays refused, even when the bytes given as its entry are a whole valid
    // package.
    EXPECT_EQ(FinishHeader(ParseHeaderPrefix("", 0), file), std::nullopt);
}

TEST(PackageHeaderTest, KeyIsEachWordAsEightCapitalHexDigits) {
    EXPECT_EQ(GuidKey(kGuid), "8B4CF5D111D3A2E65000A28C1B6D1A04");
    // Small words keep their leading zeros: 0xF gives 0000000F.
    EXPECT_EQ(GuidKey(PackageGuid{{0, 0xF, 0xABCDEF00, 0xFFFFFFFF}}),
              "000000000000000FABCDEF00FFFFFFFF");
    EXPECT_EQ(GuidKey(PackageGuid{}), std::string(32, '0'));
}

TEST(PackageHeaderTest, KeysAreComparedWithoutRegardToCase) {
    // `is_key` asks only for the form, 32 hexadecimal digits; `matches` also asks for the digits
    // of kGuid.
    struct KeyCase {
        std::string key;
        bool is_key;
        bool matches;
    };
    // The fifth key swaps the first two words of kGuid, so words must match in their places. The
    // key ending in a NUL is 32 bytes long and must fail for that byte, not for its length.
    const KeyCase cases[] = {
        {"8B4CF5D111D3A2E65000A28C1B6D1A04", true, true},
        {"8b4cf5d111d3a2e65000a28c1b6d1a04", true, true},
        {"8b4Cf5D111d3A2e65000a28C1B6d1A04", true, true},
        {"8B4CF5D111D3A2E65000A28C1B6D1A05", true, false},
        {"11D3A2E68B4CF5D15000A28C1B6D1A04", true, false},
        {"0123456789abcdefABCDEF0000000000", true, false},
        {"8B4CF5D111D3A2E65000A28C1B6D1A0", false, false},
        {"8B4CF5D111D3A2E65000A28C1B6D1A040", false, false},
        {"8B4CF5D1-11D3-A2E6-5000-A28C1B6D1A04", false, false},
        {"8B4CF5D111D3A2E65000A28C1B6D1A0G", false, false},
        {"8B4CF5D111D3A2E65000A28C1B6D1A0g", false, false},
        {"8B4CF5D111D3A2E65000A28C1B6D1A0 ", false, false},
        {"8B4CF5D111D3A2E65000A28C1B6D1A0\xC1", false, false},
        {std::string("8B4CF5D111D3A2E65000A28C1B6D1A0\0", 32), false, false},
        {"MyLevel", false, false},
        {"", false, false},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(IsGuidKey(c.key), c.is_key) << c.key;
        EXPECT_EQ(GuidMatchesKey(kGuid, c.key), c.matches) << c.key;
    }
}

// Every byte value in every place of a key: a hexadecimal digit of either
// case gives the GUID whose key is the text in capitals, any other byte no
// GUID; and the key matches the GUID it was made from only with that
// place's own digit, in either case. A match is tested eight bytes at a
// time, so a fault may hide in one place or one range of bytes only.
TEST(PackageHeaderTest, EveryByteInEveryPlaceOfAKeyIsReadAsItsDigit) {
    const std::string hex = "0123456789ABCDEFabcdef";
    // All capitals, so `capitals == base` below holds only if the byte put in is that place's
    // digit in either case.
    const std::string base = GuidKey(kGuid);
    for (std::size_t place = 0; place < base.size(); ++place) {
        for (int value = 0; value < 256; ++value) {
            const char byte = static_cast<char>(value);
            std::string key = base;
            key[place] = byte;
            std::string capitals = key;
            if (byte >= 'a' && byte <= 'f') capitals[place] = static_cast<char>(byte - 'a' + 'A');
            EXPECT_EQ(GuidMatchesKey(kGuid, key), capitals == base)
                << "byte " << value << " at " << place;
            const std::optional<PackageGuid> guid = GuidOfKey(key);
            // NUL counts as no digit here, because a std::string search does not see the
            // terminator.
            if (hex.find(byte) == std::string::npos) {
                EXPECT_EQ(guid, std::nullopt) << "byte " << value << " at " << place;
                continue;
            }
            ASSERT_TRUE(guid.has_value()) << "byte " << value << " at " << place;
            // The round trip shows that the digit landed in the right place of the right word,
            // which a successful parse alone would not.
            EXPECT_EQ(GuidKey(*guid), capitals) << "byte " << value << " at " << place;
            EXPECT_TRUE(GuidMatchesKey(*guid, key)) << "byte " << value << " at " << place;
        }
    }
}

}  // namespace
}  // namespace stowfold
