/*
 * Lowering is one lookup per byte in a 256-entry table built at compile time. Widening copies the
 * byte's value, except for 0x80-0x9F, which go through a 32-entry row because the code page
 * departs from Latin-1 there. Both index by unsigned char, since a plain char may be negative from
 * 0x80 up, and both keep the length: n bytes give n bytes or n UTF-16 units.
 */
#include "platform/posix/cp1252_text.h"

#include <array>

namespace stowfold::posix {
namespace {

constexpr std::array<unsigned char, 256> MakeLowerTable() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) table[byte] = static_cast<unsigned char>(byte);
    for (int byte = 'A'; byte <= 'Z'; ++byte) table[byte] = static_cast<unsigned char>(byte + 32);
    // Adding 32 takes 0xC9 to 0xE9; 0xDF lies just past the range and stays as it is.
    for (int byte = 0xC0; byte <= 0xDE; ++byte) {
        if (byte != 0xD7) table[byte] = static_cast<unsigned char>(byte + 32);
    }
    // These four do not follow the +32 rule: 0x8A lowers to 0x9A, 16 further on, and 0x9F to 0xFF.
    table[0x8A] = 0x9A;
    table[0x8C] = 0x9C;
    table[0x8E] = 0x9E;
    table[0x9F] = 0xFF;
    return table;
}

constexpr std::array<unsigned char, 256> kLowerTable = MakeLowerTable();

// Code points of 0x80-0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControlRow = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char LowerCp1252(char byte) {
    return static_cast<char>(kLowerTable[static_cast<unsigned char>(byte)]);
}

void LowerCp1252InPlace(std::string& text) {
    for (char& byte : text) byte = LowerCp1252(byte);
}

std::u16string Cp1252ToUtf16(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        wide.push_back(code >= 0x80 && code <= 0x9F ? kHighControlRow[code - 0x80]
                                                    : static_cast<char16_t>(code));
    }
    return wide;
}

}  // namespace stowfold::posix
