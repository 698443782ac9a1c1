#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stowfold {

// A set of byte texts kept compact for the duplicate search over a large
// cache index: every distinct text is stored once in one arena string
// (an 8-byte length, then its bytes), and an open-addressing table holds
// one 8-byte word per text: its arena position and a tag of its hash.
class LoweredNameSet final {
  public:
    LoweredNameSet();

    // Adds the text; true iff it was not in the set before.
    bool Insert(std::string_view text);
    std::size_t size() const { return count_; }

  private:
    // (arena position + 1) << kTagBits | hash tag; 0 marks an empty slot.
    using Slot = std::uint64_t;
    static constexpr int kTagBits = 20;

    std::string_view TextAt(Slot slot) const;
    void Place(std::vector<Slot>& slots, Slot slot, std::uint64_t hash) const;
    void Grow();

    std::string arena_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace stowfold
