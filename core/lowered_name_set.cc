#include "core/lowered_name_set.h"

#include <functional>

namespace stowfold {

namespace {

constexpr std::size_t kInitialSlots = 1024;

std::uint64_t HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

LoweredNameSet::LoweredNameSet() : slots_(kInitialSlots, 0) {}

std::string_view LoweredNameSet::TextAt(Slot slot) const {
    std::size_t at = (slot >> kPositionShift) - 1;
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(arena_[at++]);
        length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80) break;
    }
    return std::string_view(arena_.data() + at, length);
}

LoweredNameSet::Sighting LoweredNameSet::Add(std::string_view text) {
    const std::uint64_t hash = HashOf(text);
    const std::uint64_t tag = hash >> (64 - kTagBits);
    const std::size_t mask = slots_.size() - 1;
    std::size_t index = hash & mask;
    for (; slots_[index] != 0; index = (index + 1) & mask) {
        Slot& slot = slots_[index];
        if ((slot & kTagMask) != tag || TextAt(slot) != text) continue;
        if ((slot & kCameAgain) != 0) return Sighting::kLater;
        slot |= kCameAgain;
        return Sighting::kSecond;
    }
    const std::uint64_t entry = arena_.size();
    // Most names take one length byte.
    for (std::uint64_t length = text.size();; length >>= 7) {
        const auto group = static_cast<unsigned char>(length & 0x7F);
        if (length < 0x80) {
            arena_.push_back(static_cast<char>(group));
            break;
        }
        arena_.push_back(static_cast<char>(group | 0x80));
    }
    arena_.append(text);
    slots_[index] = ((entry + 1) << kPositionShift) | tag;
    ++count_;
    // At most three quarters full keeps the probes short.
    if (count_ * 4 > slots_.size() * 3) Grow();
    return Sighting::kFirst;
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
