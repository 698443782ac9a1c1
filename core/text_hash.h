#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace stowfold {

// A hash of a byte text for the run's hash tables, taken eight bytes at a
// time: every name of the index is hashed once or more per pass. Only
// within one process are its values compared.
inline std::uint64_t HashText(std::string_view text) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = text.size() * kOdd;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        hash = (hash ^ word) * kOdd;
        hash ^= hash >> 29;
    }
    std::uint64_t last = 0;
    if (at < text.size()) std::memcpy(&last, text.data() + at, text.size() - at);
    // The finaliser spreads every input bit over the top and bottom bits,
    // which the tables take their places and tags from.
    hash ^= last;
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 33);
}

}  // namespace stowfold
