// CharLowerBuffA and CompareStringA in code page 1252, which the lane pins.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace stowfold {
namespace {

// Windows-1252's capitals and their small letters; every other byte stays.
std::string ExpectedLowered(const std::string& text) {
    std::string lowered = text;
    for (char& c : lowered) {
        // Plain char may be signed, and then bytes from 0x80 up would be negative and miss every
        // range below.
        const auto byte = static_cast<unsigned char>(c);
        // 0xD7 is the multiplication sign, which has no small form, and 0xDF, a small letter
        // already, lies past the end. É shows the step: 0xC9 + 0x20 = 0xE9.
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
            c = static_cast<char>(byte + 0x20);
        } else if (byte == 0x8A || byte == 0x8C || byte == 0x8E) {  // Š Œ Ž
            c = static_cast<char>(byte + 0x10);
        } else if (byte == 0x9F) {  // Ÿ
            c = static_cast<char>(0xFF);
        }
    }
    return lowered;
}

TEST(Win32LocaleTest, LowersTheCodePagesLettersOnly) {
    ASSERT_EQ(GetACP(), 1252u) << "the lane runs Wine with LANG=C.UTF-8";
    auto locale = MakeHostLocale();
    std::string all;
    // Byte 0 comes first, so a Lower that stopped at a zero would change nothing.
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string lowered = locale->Lower(all);
    const std::string expected = ExpectedLowered(all);
    // Must hold before the loop indexes both strings by byte.
    ASSERT_EQ(lowered.size(), all.size());
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(static_cast<unsigned char>(lowered[byte]),
                  static_cast<unsigned char>(expected[byte]))
            << "byte " << byte;
    }
}

TEST(Win32LocaleTest, ComparesWithoutRegardToCase) {
    auto locale = MakeHostLocale();
    EXPECT_EQ(locale->Compare("DM-Face.unr", "dm-face.UNR"), 0);
    // By byte value 'M' (77) comes before 'a' (97), so this pair tells alphabetical order from
    // plain byte order.
    EXPECT_LT(locale->Compare("apple", "Mango"), 0);
    EXPECT_GT(locale->Compare("Mango", "apple"), 0);
    EXPECT_LT(locale->Compare("", "a"), 0);
    EXPECT_EQ(locale->Compare("\xC9t\xE9", "\xE9T\xC9"), 0);  // Été, éTÉ
}

}  // namespace
}  // namespace stowfold
