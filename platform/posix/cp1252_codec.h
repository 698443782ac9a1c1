#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace stowfold::posix {

// Windows-1252, the game's code page: its lower-casing and its code points.
// The one table of each, read by the POSIX layer (names, the locale) and by
// the Qt view's text conversion. Tables rather than calls, because hashing
// and comparing names byte by byte is the folder listings' whole work.

namespace cp1252_detail {

constexpr std::array<unsigned char, 256> MakeLowerTable() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) table[byte] = static_cast<unsigned char>(byte);
    for (int byte = 'A'; byte <= 'Z'; ++byte) table[byte] = static_cast<unsigned char>(byte + 32);
    for (int byte = 0xC0; byte <= 0xDE; ++byte) {
        if (byte != 0xD7) table[byte] = static_cast<unsigned char>(byte + 32);
    }
    table[0x8A] = 0x9A;
    table[0x8C] = 0x9C;
    table[0x8E] = 0x9E;
    table[0x9F] = 0xFF;
    return table;
}

inline constexpr std::array<unsigned char, 256> kLower = MakeLowerTable();

// Code points of 0x80-0x9F; the rest of the code page is Latin-1. The five
// bytes that the code page leaves undefined map to the control character
// of the same number, as Windows maps them, so every byte has a code point
// and the mapping is reversible.
inline constexpr std::array<char16_t, 32> kHighRow = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace cp1252_detail

// The byte lowered as the code page lowers it: A-Z, the accented capitals
// 0xC0-0xDE except the multiplication sign 0xD7, and the four capitals of
// 0x80-0x9F (S, OE and Z with caron, Y with diaeresis).
inline char LowerCp1252(char byte) {
    return static_cast<char>(cp1252_detail::kLower[static_cast<unsigned char>(byte)]);
}

// Eight bytes lowered at once when every one is ASCII, whose only capitals
// are A to Z; false, with the word unchanged, when a byte is not ASCII. No
// ASCII byte carries into the next, so the two sums mark each capital with
// its top bit, and the bit two below it is the one that lowers it.
inline bool LowerAsciiWord(std::uint64_t& word) {
    constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
    if ((word & kTopBits) != 0) return false;
    const std::uint64_t from_a = word + 0x3F3F3F3F3F3F3F3Full;
    const std::uint64_t past_z = word + 0x2525252525252525ull;
    word |= ((from_a ^ past_z) & kTopBits) >> 2;
    return true;
}

// Lowers `size` bytes in place, eight at a time where they are ASCII, as
// names mostly are.
inline void LowerCp1252InPlace(char* bytes, std::size_t size) {
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, sizeof word);
        if (LowerAsciiWord(word)) {
            std::memcpy(bytes + at, &word, sizeof word);
        } else {
            for (std::size_t i = at; i < at + 8; ++i) bytes[i] = LowerCp1252(bytes[i]);
        }
    }
    for (; at < size; ++at) bytes[at] = LowerCp1252(bytes[at]);
}

inline void LowerCp1252InPlace(std::string& text) { LowerCp1252InPlace(text.data(), text.size()); }

// The byte's character, as a UTF-16 unit (every one lies in the BMP).
inline char16_t Cp1252CodePoint(char byte) {
    const auto code = static_cast<unsigned char>(byte);
    return code >= 0x80 && code <= 0x9F ? cp1252_detail::kHighRow[code - 0x80]
                                        : static_cast<char16_t>(code);
}

// The byte of a character, or none when the code page lacks it.
inline std::optional<char> Cp1252ByteOf(char16_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
        return static_cast<char>(code_point);
    }
    for (std::size_t i = 0; i < cp1252_detail::kHighRow.size(); ++i) {
        if (cp1252_detail::kHighRow[i] == code_point) return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

// The text as UTF-16, one unit per byte.
inline std::u16string Cp1252ToUtf16(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char byte : text) wide.push_back(Cp1252CodePoint(byte));
    return wide;
}

}  // namespace stowfold::posix
