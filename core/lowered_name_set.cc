#include "core/lowered_name_set.h"

#include <cstring>
#include <functional>

namespace stowfold {

namespace {

constexpr std::size_t kInitialSlots = 1024;

std::uint64_t HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

LoweredNameSet::LoweredNameSet() : slots_(kInitialSlots, 0) {}

std::string_view LoweredNameSet::TextAt(Slot slot) const {
    const std::uint64_t entry = (slot >> kTagBits) - 1;
    std::uint64_t length = 0;
    std::memcpy(&length, arena_.data() + entry, sizeof length);
    return std::string_view(arena_.data() + entry + sizeof length, length);
}

bool LoweredNameSet::Insert(std::string_view text) {
    const std::uint64_t hash = HashOf(text);
    const std::uint64_t tag = hash >> (64 - kTagBits);
    const std::size_t mask = slots_.size() - 1;
    std::size_t index = hash & mask;
    for (; slots_[index] != 0; index = (index + 1) & mask) {
        const Slot slot = slots_[index];
        if ((slot & ((1u << kTagBits) - 1)) == tag && TextAt(slot) == text) return false;
    }
    const std::uint64_t entry = arena_.size();
    const std::uint64_t length = text.size();
    arena_.append(reinterpret_cast<const char*>(&length), sizeof length);
    arena_.append(text);
    slots_[index] = ((entry + 1) << kTagBits) | tag;
    ++count_;
    // At most three quarters full keeps the probes short.
    if (count_ * 4 > slots_.size() * 3) Grow();
    return true;
}

void LoweredNameSet::Place(std::vector<Slot>& slots, Slot slot, std::uint64_t hash) const {
    const std::size_t mask = slots.size() - 1;
    std::size_t index = hash & mask;
    while (slots[index] != 0) index = (index + 1) & mask;
    slots[index] = slot;
}

void LoweredNameSet::Grow() {
    // Slots keep only a tag of the hash, so each text is hashed again.
    std::vector<Slot> grown(slots_.size() * 2, 0);
    for (const Slot slot : slots_) {
        if (slot != 0) Place(grown, slot, HashOf(TextAt(slot)));
    }
    slots_.swap(grown);
}

}  // namespace stowfold
