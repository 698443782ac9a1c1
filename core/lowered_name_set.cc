#include "core/lowered_name_set.h"

#include <algorithm>

#include "core/text_hash.h"

namespace stowfold {

namespace {

constexpr int kInitialSlotBits = 10;
constexpr std::size_t kFirstChunkBytes = 4096;


}  // namespace

LoweredNameSet::LoweredNameSet()
    : slots_(std::size_t{1} << kInitialSlotBits, 0), slot_bits_(kInitialSlotBits) {}

std::uint64_t LoweredNameSet::Store(std::string_view text) {
    std::string length;
    for (std::uint64_t rest = text.size();; rest >>= 7) {
        if (rest < 0x80) {
            length.push_back(static_cast<char>(rest));
            break;
        }
        length.push_back(static_cast<char>((rest & 0x7F) | 0x80));
    }
    constexpr std::size_t kChunkBytes = std::size_t{1} << kChunkBits;
    const std::size_t needed = length.size() + text.size();
    if (chunks_.empty() || chunks_.back().size() + needed > chunks_.back().capacity()) {
        // Chunks grow to 1 MiB, so that a small index takes little room.
        const std::size_t room = chunks_.empty()
                                     ? kFirstChunkBytes
                                     : std::min(kChunkBytes, chunks_.back().capacity() * 2);
        chunks_.emplace_back();
        chunks_.back().reserve(std::max(room, needed));
    }
    std::string& chunk = chunks_.back();
    const std::uint64_t position = ((chunks_.size() - 1) << kChunkBits) | chunk.size();
    chunk.append(length);
    chunk.append(text);
    return position;
}

std::string_view LoweredNameSet::TextAt(Slot slot) const {
    const std::uint64_t position = (slot >> kCountShift) - 1;
    const std::string& chunk = chunks_[position >> kChunkBits];
    std::size_t at = position & ((std::uint64_t{1} << kChunkBits) - 1);
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(chunk[at++]);
        length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80) break;
    }
    return std::string_view(chunk.data() + at, length);
}

std::size_t LoweredNameSet::HomeOf(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash >> (64 - slot_bits_));
}

std::size_t LoweredNameSet::HomeOfSlot(Slot slot) const {
    if (slot_bits_ > kTagBits) return HomeOf(HashText(TextAt(slot)));
    const std::uint64_t tag = slot & ((std::uint64_t{1} << kTagBits) - 1);
    return static_cast<std::size_t>(tag >> (kTagBits - slot_bits_));
}

LoweredNameSet::Earlier LoweredNameSet::InsertCounting(std::string_view text) {
    const std::uint64_t hash = HashText(text);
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
    slots_[index] = ((Store(text) + 1) << kCountShift) | tag;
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
