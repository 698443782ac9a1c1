#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace stowfold::byte_words {

// Scans bytes eight at a time. A mark is bit 7 of a byte of a 64-bit word;
// every function below marks exactly the bytes it names, with no carry from
// one byte into the next, so that the first mark is the first byte found.

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The bytes equal to `byte`.
constexpr std::uint64_t MarkEqual(std::uint64_t word, unsigned char byte) {
    const std::uint64_t differ = word ^ (kOnes * byte);
    return ~(((differ & kLows) + kLows) | differ) & kHighs;
}

// The bytes below `limit`, which is 1 to 128.
constexpr std::uint64_t MarkBelow(std::uint64_t word, unsigned limit) {
    return ~(((word & kLows) + kOnes * (0x80 - limit)) | word) & kHighs;
}

// The bytes above `limit`, which is below 128.
constexpr std::uint64_t MarkAbove(std::uint64_t word, unsigned limit) {
    return (((word & kLows) + kOnes * (0x7F - limit)) | word) & kHighs;
}

// The offset of the first byte of `size` at `bytes` that `marks` marks, or
// `size`. `marks` is a function object of a word, built of the functions
// above, so that it is inlined.
template <typename Marks>
std::size_t FindFirstMarked(const char* bytes, std::size_t size, Marks marks) {
    constexpr bool kLittle = std::endian::native == std::endian::little;
    // The byte at the lowest address is the low byte of a little-endian word
    // and the high byte of a big-endian one.
    const auto first = [](std::uint64_t found) {
        return static_cast<std::size_t>(kLittle ? std::countr_zero(found)
                                                : std::countl_zero(found)) /
               8;
    };
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        if (const std::uint64_t found = marks(word)) return at + first(found);
    }
    if (at == size) return size;
    // The last one to seven bytes as one word, the marks of the bytes past
    // them cleared.
    const std::size_t left = size - at;
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + at, left);
    const std::uint64_t kept =
        kLittle ? ~std::uint64_t{0} >> (64 - 8 * left) : ~std::uint64_t{0} << (64 - 8 * left);
    if (const std::uint64_t found = marks(word) & kept) return at + first(found);
    return size;
}

}  // namespace stowfold::byte_words
