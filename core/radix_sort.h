#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace stowfold {

// Sorts `items` by the lowest `bits` bits of `key(item)` (whole bytes of
// them), keeping the order of equal keys: a radix sort, a byte at a time
// from the lowest, leaving out the bytes that every key has alike.
template <typename Item, typename Key>
inline void RadixSort(std::vector<Item>& items, int bits, Key key) {
    std::vector<Item> sorted(items.size());
    for (int shift = 0; shift < bits; shift += 8) {
        std::size_t starts[257] = {};
        for (const Item& item : items) ++starts[((key(item) >> shift) & 0xFF) + 1];
        if (std::find(std::begin(starts) + 1, std::end(starts), items.size()) != std::end(starts)) {
            continue;
        }
        for (std::size_t byte = 1; byte < 257; ++byte) starts[byte] += starts[byte - 1];
        for (const Item& item : items) sorted[starts[(key(item) >> shift) & 0xFF]++] = item;
        items.swap(sorted);
    }
}

}  // namespace stowfold
