#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace stowfold {

// How many bytes `a` and `b` begin with alike, found eight bytes at a time:
// the names of one index share long beginnings, and this is asked of each.
inline std::size_t SharedPrefixLength(std::string_view a, std::string_view b) {
    const std::size_t most = a.size() < b.size() ? a.size() : b.size();
    std::size_t shared = 0;
    for (; shared + sizeof(std::uint64_t) <= most; shared += sizeof(std::uint64_t)) {
        std::uint64_t word_a;
        std::uint64_t word_b;
        std::memcpy(&word_a, a.data() + shared, sizeof word_a);
        std::memcpy(&word_b, b.data() + shared, sizeof word_b);
        if (word_a != word_b) {
            const std::uint64_t differ = word_a ^ word_b;
            // The first byte in memory is the lowest on a little-endian
            // processor and the highest on a big-endian one.
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                       : std::countl_zero(differ);
            return shared + static_cast<std::size_t>(bit / 8);
        }
    }
    while (shared < most && a[shared] == b[shared]) ++shared;
    return shared;
}

}  // namespace stowfold
