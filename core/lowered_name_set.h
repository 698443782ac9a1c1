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
// each text's arena position and hash.
class LoweredNameSet final {
  public:
    LoweredNameSet();

    // Adds the text; true iff it was not in the set before.
    bool Insert(std::string_view text);
    std::size_t size() const { return count_; }

  private:
    struct Slot {
        std::uint64_t entry_plus_one;  // 0 marks an empty slot
        std::uint64_t hash;
    };

    std::string_view TextAt(std::uint64_t entry) const;
    void Grow();

    std::string arena_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace stowfold
