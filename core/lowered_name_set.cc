#include "core/lowered_name_set.h"

#include <cstring>
#include <functional>

namespace stowfold {

namespace {

constexpr std::size_t kInitialSlots = 1024;

}  // namespace

LoweredNameSet::LoweredNameSet() : slots_(kInitialSlots, Slot{0, 0}) {}

std::string_view LoweredNameSet::TextAt(std::uint64_t entry) const {
    std::uint64_t length = 0;
    std::memcpy(&length, arena_.data() + entry, sizeof length);
    return std::string_view(arena_.data() + entry + sizeof length, length);
}

bool LoweredNameSet::Insert(std::string_view text) {
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    const std::size_t mask = slots_.size() - 1;
    std::size_t index = hash & mask;
    while (slots_[index].entry_plus_one != 0) {
        const Slot& slot = slots_[index];
        if (slot.hash == hash && TextAt(slot.entry_plus_one - 1) == text) return false;
        index = (index + 1) & mask;
    }
    const std::uint64_t entry = arena_.size();
    const std::uint64_t length = text.size();
    arena_.append(reinterpret_cast<const char*>(&length), sizeof length);
    arena_.append(text);
    slots_[index] = Slot{entry + 1, hash};
    ++count_;
    // At most three quarters full keeps the probes short.
    if (count_ * 4 > slots_.size() * 3) Grow();
    return true;
}

void LoweredNameSet::Grow() {
    std::vector<Slot> grown(slots_.size() * 2, Slot{0, 0});
    const std::size_t mask = grown.size() - 1;
    for (const Slot& slot : slots_) {
        if (slot.entry_plus_one == 0) continue;
        std::size_t index = slot.hash & mask;
        while (grown[index].entry_plus_one != 0) index = (index + 1) & mask;
        grown[index] = slot;
    }
    slots_.swap(grown);
}

}  // namespace stowfold
