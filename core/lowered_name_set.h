#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stowfold {

// A set of byte texts kept compact for the duplicate search over a large
// cache index: every distinct text is stored once in one arena string (its
// length in 7-bit groups, then its bytes), and an open-addressing table
// holds one 8-byte word per text: its arena position, whether it came
// again, and a tag of its hash.
class LoweredNameSet final {
  public:
    // How many times a text had been added before.
    enum class Sighting {
        kFirst,   // never: it is new to the set
        kSecond,  // once
        kLater,   // twice or more
    };

    LoweredNameSet();

    // Adds the text, telling how many times it had been added before.
    Sighting Add(std::string_view text);
    std::size_t size() const { return count_; }

  private:
    // (arena position + 1) << kPositionShift | came-again bit | hash tag;
    // 0 marks an empty slot.
    using Slot = std::uint64_t;
    static constexpr int kTagBits = 19;
    static constexpr Slot kTagMask = (Slot{1} << kTagBits) - 1;
    static constexpr Slot kCameAgain = Slot{1} << kTagBits;
    static constexpr int kPositionShift = kTagBits + 1;

    std::string_view TextAt(Slot slot) const;
    void Place(std::vector<Slot>& slots, Slot slot, std::uint64_t hash) const;
    void Grow();

    std::string arena_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace stowfold
