#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <vector>

namespace stowfold {

// Sorts `items` by the lowest `bits` bits of `key(item)` (whole bytes of
// them), keeping the order of equal keys: a radix sort, a byte at a time
// from the lowest, leaving out the bytes that every key has alike. One walk
// counts every byte of the keys, so that each byte costs one more walk only
// when it orders anything.
template <typename Item, typename Key>
inline void RadixSort(std::vector<Item>& items, int bits, Key key) {
    constexpr int kMostBytes = 8;
    const int bytes = std::min((bits + 7) / 8, kMostBytes);
    std::array<std::array<std::size_t, 257>, kMostBytes> starts{};
    for (const Item& item : items) {
        const auto whole = key(item);
        for (int byte = 0; byte < bytes; ++byte) ++starts[byte][((whole >> (8 * byte)) & 0xFF) + 1];
    }
    std::vector<Item> sorted;
    for (int byte = 0; byte < bytes; ++byte) {
        std::array<std::size_t, 257>& start = starts[byte];
        if (std::find(start.begin() + 1, start.end(), items.size()) != start.end()) continue;
        for (std::size_t value = 1; value < start.size(); ++value) start[value] += start[value - 1];
        sorted.resize(items.size());
        const int shift = 8 * byte;
        for (const Item& item : items) sorted[start[(key(item) >> shift) & 0xFF]++] = item;
        items.swap(sorted);
    }
}

}  // namespace stowfold
