/*
 * Compares the fast scans with plain tests of single bytes, over every byte value. One test drives
 * FindFirst through ExpectFindsAsTheByteTest for three sets of bytes, where the result is the
 * index of the first match or the size when there is none. The other looks at the 64-bit marks
 * themselves, lane by lane.
 */
#include "core/byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace stowfold::byte_scan {
namespace {

// Each scan against the plain test of one byte, for every byte at every
// place of texts that span blocks, words and a last part word, among
// neighbours chosen to provoke a carry or borrow from one byte into the
// next, or a signed comparison.
template <typename Scan>
void ExpectFindsAsTheByteTest(bool (*found)(unsigned char)) {
    for (const unsigned char neighbour : {0x00, 0x01, 0x41, 0x7E, 0x7F, 0x80, 0xFF}) {
        // Sizes up to 41, which is five words of eight bytes and one more, leave every possible
        // remainder from 0 to 7 bytes after the whole words.
        for (std::size_t size = 0; size <= 41; ++size) {
            // The round with `at` equal to `size` changes no byte, so it tests the empty text and
            // texts made of the neighbour alone.
            for (std::size_t at = 0; at <= size; ++at) {
                std::string text(size, static_cast<char>(neighbour));
                for (int code = 0; code < 256; ++code) {
                    if (at < size) text[at] = static_cast<char>(code);
                    // The neighbours may match too. With neighbour 0x01, size 3 and 'A' at 0, the
                    // low control scan must answer 1, not 3.
                    std::size_t expected = size;
                    for (std::size_t i = 0; i < size; ++i) {
                        if (found(static_cast<unsigned char>(text[i]))) {
                            expected = i;
                            break;
                        }
                    }
                    ASSERT_EQ(FindFirst<Scan>(text.data(), text.size()), expected)
                        << "byte " << code << " at " << at << " of " << size << ", beside byte "
                        << int{neighbour};
                }
            }
        }
    }
}

TEST(ByteScanTest, EachScanFindsTheFirstOfItsBytesWhereverItIs) {
    {
        SCOPED_TRACE("journal escapes");
        ExpectFindsAsTheByteTest<JournalEscapes>(
            [](unsigned char b) { return b == '\\' || b <= ' ' || b >= 0x7F; });
    }
    {
        SCOPED_TRACE("low control bytes");
        // The set includes 26 itself, so 26 must be found and 27 passed over.
        ExpectFindsAsTheByteTest<LowControlBytes>([](unsigned char b) { return b <= 26; });
    }
    {
        SCOPED_TRACE("path breaks");
        // A zero byte is something to find here, not the end of the text, so the scan must go by
        // the size it is given.
        ExpectFindsAsTheByteTest<PathBreaks>(
            [](unsigned char b) { return b == '\\' || b == '/' || b == ':' || b == 0; });
    }
}

// The word marks over every byte value in every lane, beside lanes that
// could carry into it.
TEST(ByteScanTest, WordMarksNameExactlyTheirBytes) {
    struct Mark {
        const char* what;
        std::uint64_t (*marks)(std::uint64_t);
        bool (*marked)(unsigned);
    };
    const Mark kinds[] = {
        {"equal to 0", [](std::uint64_t w) { return MarkEqual(w, 0); },
         [](unsigned b) { return b == 0; }},
        {"equal to 0xFF", [](std::uint64_t w) { return MarkEqual(w, 0xFF); },
         [](unsigned b) { return b == 0xFF; }},
        {"below 1", [](std::uint64_t w) { return MarkBelow(w, 1); },
         [](unsigned b) { return b < 1; }},
        {"below 128", [](std::uint64_t w) { return MarkBelow(w, 128); },
         [](unsigned b) { return b < 128; }},
        {"above 0", [](std::uint64_t w) { return MarkAbove(w, 0); },
         [](unsigned b) { return b > 0; }},
        {"above 127", [](std::uint64_t w) { return MarkAbove(w, 127); },
         [](unsigned b) { return b > 127; }},
    };
    for (const Mark& kind : kinds) {
        // The other lanes are all 0x00, all 0xFF, only the high bit, or everything but the high
        // bit. These are the values where a borrow, a carry or a mistaken sign would show.
        for (const std::uint64_t around : {0x0000000000000000ULL, 0xFFFFFFFFFFFFFFFFULL,
                                           0x8080808080808080ULL, 0x7F7F7F7F7F7F7F7FULL}) {
            for (unsigned lane = 0; lane < 8; ++lane) {
                for (unsigned code = 0; code < 256; ++code) {
                    // Empties one lane and puts the byte there. Lane 1 with code 0x41 among 0x80
                    // gives 0x8080808080804180.
                    const std::uint64_t clear = ~(std::uint64_t{0xFF} << (8 * lane));
                    const std::uint64_t word = (around & clear) | std::uint64_t{code} << (8 * lane);
                    const std::uint64_t marks = kind.marks(word);
                    for (unsigned each = 0; each < 8; ++each) {
                        const unsigned byte = static_cast<unsigned>(word >> (8 * each)) & 0xFF;
                        // A lane's mark is its highest bit, so lane 2 is read at bit 23. All eight
                        // lanes are checked, since a wrong carry shows in a neighbour of the
                        // changed lane.
                        ASSERT_EQ((marks >> (8 * each + 7)) & 1, kind.marked(byte) ? 1U : 0U)
                            << kind.what << ": byte " << byte << " in lane " << each;
                    }
                    // The loop above reads only the highest bit of each lane, so a stray lower bit
                    // would pass it unnoticed.
                    ASSERT_EQ(marks & ~kHighs, 0U) << kind.what;
                }
            }
        }
    }
}

}  // namespace
}  // namespace stowfold::byte_scan
