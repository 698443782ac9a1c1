#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stowfold {

// A set of byte texts kept compact for the duplicate search over a large
// cache index: every distinct text is stored once in an arena of chunks of
// at most 1 MiB that never move (its length in 7-bit groups, then its bytes;
// a longer text has a chunk of its own), so the arena holds little more than
// the texts even while it grows, and an open-addressing table
// holds one 8-byte word per text: its arena position, a tag of its hash
// and how often it came again. The table's place for a text is taken from
// the top bits of its hash, which the tag keeps, so growing the table reads
// no text until it has more than 2^24 slots.
class LoweredNameSet final {
  public:
    // How often a text had been inserted before.
    enum class Earlier { kNever, kOnce, kMore };

    LoweredNameSet();

    // Adds the text; true iff it was not in the set before.
    bool Insert(std::string_view text) { return InsertCounting(text) == Earlier::kNever; }
    // Adds the text, telling how often it was there before.
    Earlier InsertCounting(std::string_view text);
    std::size_t size() const { return count_; }

  private:
    // (arena position + 1) << kCountShift | times again << kTagBits | tag;
    // 0 marks an empty slot.
    using Slot = std::uint64_t;
    static constexpr int kTagBits = 24;
    static constexpr int kCountShift = kTagBits + 2;

    static constexpr int kChunkBits = 20;

    // Stores the text; its position: chunk << kChunkBits | offset.
    std::uint64_t Store(std::string_view text);
    std::string_view TextAt(Slot slot) const;
    std::size_t HomeOf(std::uint64_t hash) const;
    std::size_t HomeOfSlot(Slot slot) const;
    void Grow();

    std::vector<std::string> chunks_;
    std::vector<Slot> slots_;
    int slot_bits_;  // slots_.size() is 2^slot_bits_
    std::size_t count_ = 0;
};

}  // namespace stowfold
