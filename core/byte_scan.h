#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define STOWFOLD_SCAN_BLOCKS 1
#endif

namespace stowfold::byte_scan {

// Finds the first byte of a kind in a text: sixteen bytes at a time where
// the processor has SSE2, then eight at a time in a 64-bit word, then the
// last few bytes as one word.
//
// A scan is a type with two functions that name the same bytes: Word(w)
// marks them in a 64-bit word (bit 7 of each byte found, built of the
// Mark functions below) and, with SSE2, Block(b) sets them to 0xFF in 16.

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Each marks exactly the bytes it names, with no carry from one byte into
// the next, so that the first mark is the first byte found.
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

// The offset of the first byte of `size` at `bytes` that `Scan` names, or
// `size`.
template <typename Scan>
std::size_t FindFirst(const char* bytes, std::size_t size) {
    std::size_t at = 0;
#ifdef STOWFOLD_SCAN_BLOCKS
    if (size >= 16) {
        const auto find = [bytes](std::size_t from) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
            return static_cast<unsigned>(_mm_movemask_epi8(Scan::Block(block)));
        };
        for (; at + 16 <= size; at += 16) {
            if (const unsigned found = find(at)) return at + std::countr_zero(found);
        }
        // The last part block as the last 16 bytes: those before it were
        // scanned already and hold none.
        if (at == size) return size;
        if (const unsigned found = find(size - 16)) return size - 16 + std::countr_zero(found);
        return size;
    }
#endif
    constexpr bool kLittle = std::endian::native == std::endian::little;
    // The byte at the lowest address is the low byte of a little-endian word
    // and the high byte of a big-endian one.
    const auto first = [](std::uint64_t found) {
        return static_cast<std::size_t>(kLittle ? std::countr_zero(found)
                                                : std::countl_zero(found)) /
               8;
    };
    const auto load = [bytes](std::size_t from) {
        std::uint64_t word;
        std::memcpy(&word, bytes + from, sizeof word);
        return word;
    };
    if (size >= 8) {
        for (; at + 8 <= size; at += 8) {
            if (const std::uint64_t found = Scan::Word(load(at))) return at + first(found);
        }
        // The same for the last part word.
        if (at == size) return size;
        if (const std::uint64_t found = Scan::Word(load(size - 8))) return size - 8 + first(found);
        return size;
    }
    // A text shorter than a word, as one word whose marks past its end are
    // cleared.
    if (size == 0) return 0;
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, size);
    const std::uint64_t kept =
        kLittle ? ~std::uint64_t{0} >> (64 - 8 * size) : ~std::uint64_t{0} << (64 - 8 * size);
    if (const std::uint64_t found = Scan::Word(word) & kept) return first(found);
    return size;
}

// The scans the core makes.

// What a journal's text field cannot hold as it is: a backslash and every
// byte outside "!" to "~".
struct JournalEscapes {
    static constexpr std::uint64_t Word(std::uint64_t word) {
        return MarkBelow(word, '!') | MarkAbove(word, '~') | MarkEqual(word, '\\');
    }
#ifdef STOWFOLD_SCAN_BLOCKS
    static __m128i Block(__m128i block) {
        // Compared as signed bytes, 0x80 to 0xFF are below "!".
        const __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(' ')),
                                            _mm_cmplt_epi8(block, _mm_set1_epi8(0x7F)));
        return _mm_or_si128(_mm_cmpeq_epi8(plain, _mm_setzero_si128()),
                            _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
    }
#endif
};

// The bytes that may end an index line or its text (CR, LF and Ctrl-Z),
// and the other control bytes below Ctrl-Z, which are few.
struct LowControlBytes {
    static constexpr unsigned char kHighest = 26;
    static constexpr std::uint64_t Word(std::uint64_t word) {
        return MarkBelow(word, kHighest + 1);
    }
#ifdef STOWFOLD_SCAN_BLOCKS
    static __m128i Block(__m128i block) {
        // Unsigned: a byte is at most kHighest iff the smaller of the two is it.
        return _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(kHighest)), block);
    }
#endif
};

// The bytes that keep a key or name from being a plain file name: the
// separators "\" and "/", the drive mark ":" and the zero byte.
struct PathBreaks {
    static constexpr std::uint64_t Word(std::uint64_t word) {
        return MarkEqual(word, '\\') | MarkEqual(word, '/') | MarkEqual(word, ':') |
               MarkEqual(word, 0);
    }
#ifdef STOWFOLD_SCAN_BLOCKS
    static __m128i Block(__m128i block) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\')),
                                         _mm_cmpeq_epi8(block, _mm_set1_epi8('/'))),
                            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(':')),
                                         _mm_cmpeq_epi8(block, _mm_setzero_si128())));
    }
#endif
};

}  // namespace stowfold::byte_scan
