/*
 * Hashes a whole text in one call and writes a 64-bit hash as fixed-width hexadecimal text.
 */
#include "core/fnv1a_digest.h"

namespace stowfold {

std::uint64_t DigestOf(std::string_view bytes) {
    Fnv1a64 digest;
    digest.Add(bytes);
    return digest.value();
}

std::string DigestText(std::uint64_t digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the last digit back, so leading zeros stay: 0x1f gives fourteen zeros and then
    // "1f".
    for (std::size_t i = 16; i-- > 0; digest >>= 4) text[i] = kDigits[digest & 0xF];
    return text;
}

}  // namespace stowfold
