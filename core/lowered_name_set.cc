#include "core/lowered_name_set.h"

#include <functional>

namespace stowfold {

namespace {

constexpr int kInitialSlotBits = 10;

std::uint64_t HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

LoweredNameSet::LoweredNameSet()
    : slots_(std::size_t{1} << kInitialSlotBits, 0), slot_bits_(kInitialSlotBits) {}

std::string_view LoweredNameSet::TextAt(Slot slot) const {
    std::size_t at = (slot >> kCountShift) - 1;
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(arena_[at++]);
        length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80) break;
    }
    return std::string_view(arena_.data() + at, length);
}

std::size_t LoweredNameSet::HomeOf(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash >> (64 - slot_bits_));
}

std::size_t LoweredNameSet::HomeOfSlot(Slot slot) const {
    if (slot_bits_ > kTagBits) return HomeOf(HashOf(TextAt(slot)));
    const std::uint64_t tag = slot & ((std::uint64_t{1} << kTagBits) - 1);
    return static_cast<std::size_t>(tag >> (kTagBits - slot_bits_));
}

LoweredNameSet::Earlier LoweredNameSet::InsertCounting(std::string_view text) {
    const std::uint64_t hash = HashOf(text);
    const std::uint64_t tag = hash >> (64 - kTagBits);
    const std::size_t mask = slots_.size() - 1;
    std::size_t index = HomeOf(hash);
    for (; slots_[index] != 0; index = (index + 1) & mask) {
        Slot& slot = slots_[index];
        if ((slot & ((std::uint64_t{1} << kTagBits) - 1)) != tag || TextAt(slot) != text) {
            continue;
        }
        const std::uint64_t again = (slot >> kTagBits) & 3;
        if (again == 0) {
            slot |= std::uint64_t{1} << kTagBits;
            return Earlier::kOnce;
        }
        return Earlier::kMore;
    }
    const std::uint64_t entry = arena_.size();
    for (std::uint64_t length = text.size(); ; length >>= 7) {
        if (length < 0x80) {
            arena_.push_back(static_cast<char>(length));
            break;
        }
        arena_.push_back(static_cast<char>((length & 0x7F) | 0x80));
    }
    arena_.append(text);
    slots_[index] = ((entry + 1) << kCountShift) | tag;
    ++count_;
    // At most three quarters full keeps the probes short.
    if (count_ * 4 > slots_.size() * 3) Grow();
    return Earlier::kNever;
}

void LoweredNameSet::Grow() {
    std::vector<Slot> held(slots_.size() * 2, 0);
    held.swap(slots_);
    ++slot_bits_;
    const std::size_t mask = slots_.size() - 1;
    for (const Slot slot : held) {
        if (slot == 0) continue;
        std::size_t index = HomeOfSlot(slot);
        while (slots_[index] != 0) index = (index + 1) & mask;
        slots_[index] = slot;
    }
}

}  // namespace stowfold
