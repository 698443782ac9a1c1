#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_hash.h"

namespace stowfold {

// A set of byte texts kept compact for the duplicate search over a large
// cache index. Every distinct text is stored once in an arena of chunks of
// at most 1 MiB that never move (a longer text has a chunk of its own), in
// blocks of up to 8 texts: each text after how often it came again, how
// many bytes it shares with the one before it in its block and the length
// of the rest (both in 7-bit groups), then the rest. Names of one index
// share much, so the arena holds well under the texts' own bytes, and a
// text is read back only when its tag matches. An open-addressing table
// holds one 8-byte word per text: its block's position, its place in the
// block and a tag, the top bits of its hash, which also give the text's
// place in the table. A small table grows from the old one, which it walks
// from its start; as everything but the table is in the arena, a large one
// lets the old table go first and places every text of the arena again, so
// the set never holds two large tables.
class LoweredNameSet final {
  public:
    // How often a text had been inserted before.
    enum class Earlier { kNever, kOnce, kMore };

    LoweredNameSet();

    // Adds the text; true iff it was not in the set before.
    bool Insert(std::string_view text) { return InsertCounting(text) == Earlier::kNever; }
    // Adds the text, telling how often it was there before.
    Earlier InsertCounting(std::string_view text) { return InsertCounting(text, HashText(text)); }
    // Adds the texts in their order, as InsertCounting() would one after
    // the other, putting how often each was there before in `earlier` (as
    // long as `texts`). The table's slots for the texts are fetched ahead,
    // so that a large set does not wait for memory at each text.
    void InsertAllCounting(std::span<const std::string> texts, std::span<Earlier> earlier);
    std::size_t size() const { return count_; }

  private:
    // (where + 1) << kTagBits | tag, where is the block's position <<
    // kPlaceBits | the text's place in the block; 0 marks an empty slot.
    // Positions take 37 bits: 128 GiB of arena.
    using Slot = std::uint64_t;
    static constexpr int kTagBits = 24;
    static constexpr int kPlaceBits = 3;
    static constexpr std::size_t kBlockTexts = std::size_t{1} << kPlaceBits;

    static constexpr int kChunkBits = 20;

    Earlier InsertCounting(std::string_view text, std::uint64_t hash);
    // Asks the processor to fetch the slot where a text of `hash` begins
    // its probe.
    void PrefetchSlot(std::uint64_t hash) const;
    // Asks the processor to fetch the block of the first stored text whose
    // tag matches a text of `hash`, if any.
    void PrefetchText(std::uint64_t hash) const;
    std::size_t HomeOf(std::uint64_t hash) const {
        return static_cast<std::size_t>(hash >> (64 - slot_bits_));
    }

    // Stores the text; gives where: its block's position (chunk <<
    // kChunkBits | offset) << kPlaceBits | its place in the block.
    std::uint64_t Store(std::string_view text);
    // The byte of the slot's text that tells how often it came again when
    // the text is `text`; null otherwise.
    char* CountOf(Slot slot, std::string_view text);
    // Puts a slot in the table, which has room for it.
    void Place(Slot slot, std::uint64_t hash);
    void Grow();

    std::vector<std::string> chunks_;
    // The block being filled: its position and how many texts it holds, and
    // the last text stored.
    std::uint64_t block_ = 0;
    std::size_t block_texts_ = kBlockTexts;
    std::string last_;
    std::vector<Slot> slots_;
    int slot_bits_;  // slots_.size() is 2^slot_bits_
    std::size_t count_ = 0;
};

}  // namespace stowfold
