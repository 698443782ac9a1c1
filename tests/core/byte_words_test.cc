/*
 * Checks FindFirstMarked, which takes a function that marks the bytes of a 64-bit word and returns
 * the index of the first marked byte, or the size when none is marked. Each marking function is
 * paired with a plain test of one byte, and a simple loop over that test gives the expected index.
 */
#include "core/byte_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace stowfold::byte_words {
namespace {

// Each kind of mark against the plain test of one byte, for every byte at
// every place of texts of up to two words and a part, among neighbours chosen to
// provoke a carry or borrow from one byte into the next.
TEST(ByteWordsTest, FindsTheFirstMarkedByteWhereverItIs) {
    // `marks` and `marked` must state the same condition, one for a whole word and one for a
    // single byte. Changing a limit in only one of them makes the comparison fail.
    struct Mark {
        const char* what;
        std::uint64_t (*marks)(std::uint64_t);
        bool (*marked)(unsigned char);
    };
    const Mark kinds[] = {
        {"equal to '\\\\'", [](std::uint64_t w) { return MarkEqual(w, '\\'); },
         [](unsigned char b) { return b == '\\'; }},
        {"equal to 0", [](std::uint64_t w) { return MarkEqual(w, 0); },
         [](unsigned char b) { return b == 0; }},
        {"equal to 0xFF", [](std::uint64_t w) { return MarkEqual(w, 0xFF); },
         [](unsigned char b) { return b == 0xFF; }},
        {"below '!'", [](std::uint64_t w) { return MarkBelow(w, '!'); },
         [](unsigned char b) { return b < '!'; }},
        {"below 1", [](std::uint64_t w) { return MarkBelow(w, 1); },
         [](unsigned char b) { return b < 1; }},
        {"below 128", [](std::uint64_t w) { return MarkBelow(w, 128); },
         [](unsigned char b) { return b < 128; }},
        {"above '~'", [](std::uint64_t w) { return MarkAbove(w, '~'); },
         [](unsigned char b) { return b > '~'; }},
        {"above 0", [](std::uint64_t w) { return MarkAbove(w, 0); },
         [](unsigned char b) { return b > 0; }},
    };
    for (const Mark& kind : kinds) {
        SCOPED_TRACE(kind.what);
        for (const unsigned char neighbour : {0x00, 0x01, 0x41, 0x7F, 0x80, 0xFF}) {
            // Covers texts shorter than a word, exactly one or two words long, and with a part
            // left over, up to 17 as two words and one byte.
            for (std::size_t size = 0; size <= 17; ++size) {
                // When `at` equals `size` no byte is replaced, which also keeps the write below
                // inside the text.
                for (std::size_t at = 0; at <= size; ++at) {
                    std::string text(size, static_cast<char>(neighbour));
                    for (int code = 0; code < 256; ++code) {
                        if (at < size) text[at] = static_cast<char>(code);
                        // With "above 0", neighbour 0x00, size 17 and code 0x41 at 9, the answer
                        // is 9, in the second word. With code 0 nothing is marked and the answer
                        // stays 17.
                        std::size_t expected = size;
                        for (std::size_t i = 0; i < size; ++i) {
                            if (kind.marked(static_cast<unsigned char>(text[i]))) {
                                expected = i;
                                break;
                            }
                        }
                        ASSERT_EQ(FindFirstMarked(text.data(), text.size(), kind.marks), expected)
                            << "byte " << code << " at " << at << " of " << size << ", beside byte "
                            << int{neighbour};
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace stowfold::byte_words
