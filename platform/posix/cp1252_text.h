#pragma once

#include <string>
#include <string_view>

namespace stowfold::posix {

// Windows-1252, the game's code page: what the POSIX layer knows of it.

// The byte lowered as the code page lowers it: A-Z, the accented capitals
// 0xC0-0xDE except the multiplication sign 0xD7, and the four capitals of
// 0x80-0x9F (S, OE and Z with caron, Y with diaeresis).
char LowerCp1252(char byte);
void LowerCp1252InPlace(std::string& text);

// The text as UTF-16, one unit per byte. The five bytes that the code page
// leaves undefined map to the control characters of the same number, as
// Windows maps them.
std::u16string Cp1252ToUtf16(std::string_view text);

}  // namespace stowfold::posix
