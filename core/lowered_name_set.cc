#include "core/lowered_name_set.h"

#include <algorithm>

#include "core/text_hash.h"

namespace stowfold {

namespace {

constexpr int kInitialSlotBits = 10;
constexpr std::size_t kFirstChunkBytes = 4096;
// The most bytes of the two lengths before a text's rest.
constexpr std::size_t kMostLengthBytes = 20;

void AppendLength(std::string& bytes, std::uint64_t length) {
    for (; length >= 0x80; length >>= 7) bytes.push_back(static_cast<char>((length & 0x7F) | 0x80));
    bytes.push_back(static_cast<char>(length));
}

std::uint64_t ReadLength(const std::string& bytes, std::size_t& at) {
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return length;
    }
}

}  // namespace

LoweredNameSet::LoweredNameSet()
    : slots_(std::size_t{1} << kInitialSlotBits, 0), slot_bits_(kInitialSlotBits) {}

std::uint64_t LoweredNameSet::Store(std::string_view text) {
    constexpr std::size_t kChunkBytes = std::size_t{1} << kChunkBits;
    const std::size_t most = kMostLengthBytes + text.size();
    // A block begins within a chunk's first 1 MiB, where its position can
    // name it.
    if (chunks_.empty() || chunks_.back().size() + most > chunks_.back().capacity() ||
        chunks_.back().size() >= kChunkBytes) {
        // Chunks grow to 1 MiB, so that a small index takes little room.
        const std::size_t room = chunks_.empty()
                                     ? kFirstChunkBytes
                                     : std::min(kChunkBytes, chunks_.back().capacity() * 2);
        chunks_.emplace_back();
        chunks_.back().reserve(std::max(room, most));
        block_texts_ = kBlockTexts;
    }
    std::string& chunk = chunks_.back();
    // A block never spans two chunks.
    if (block_texts_ == kBlockTexts) {
        block_ = ((chunks_.size() - 1) << kChunkBits) | chunk.size();
        block_texts_ = 0;
        last_.clear();
    }
    std::size_t shared = 0;
    const std::size_t most_shared = std::min(last_.size(), text.size());
    while (shared < most_shared && last_[shared] == text[shared]) ++shared;
    AppendLength(chunk, shared);
    AppendLength(chunk, text.size() - shared);
    chunk.append(text.substr(shared));
    last_.assign(text);
    return (block_ << kPlaceBits) | block_texts_++;
}

// Walks the slot's block up to its text, calling `entry(shared, rest)` for
// each text on the way with the bytes it shares with the one before and the
// rest of its bytes; gives the last call's result.
template <typename Entry>
bool LoweredNameSet::WalkTo(Slot slot, Entry entry) const {
    const std::uint64_t where = (slot >> kCountShift) - 1;
    const std::uint64_t block = where >> kPlaceBits;
    const std::string& chunk = chunks_[block >> kChunkBits];
    std::size_t at = block & ((std::uint64_t{1} << kChunkBits) - 1);
    for (std::uint64_t place = 0;; ++place) {
        const std::uint64_t shared = ReadLength(chunk, at);
        const std::uint64_t rest = ReadLength(chunk, at);
        const bool result = entry(shared, std::string_view(chunk).substr(at, rest));
        at += rest;
        if (place == (where & (kBlockTexts - 1))) return result;
    }
}

std::string_view LoweredNameSet::TextAt(Slot slot) const {
    WalkTo(slot, [this](std::uint64_t shared, std::string_view rest) {
        read_.resize(shared);
        read_.append(rest);
        return true;
    });
    return read_;
}

bool LoweredNameSet::Holds(Slot slot, std::string_view text) const {
    // How many first bytes of `text` the text walked to so far has: a later
    // text shares no more of them than it takes over from the one before.
    std::uint64_t alike = 0;
    return WalkTo(slot, [&](std::uint64_t shared, std::string_view rest) {
        if (shared <= alike) {
            const std::string_view after = text.substr(shared);
            std::size_t more = 0;
            while (more < rest.size() && more < after.size() && rest[more] == after[more]) ++more;
            alike = shared + more;
        }
        return shared + rest.size() == text.size() && alike == text.size();
    });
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
        if ((slot & ((std::uint64_t{1} << kTagBits) - 1)) != tag || !Holds(slot, text)) {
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
