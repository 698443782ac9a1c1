#include "core/lowered_name_set.h"

#include <algorithm>

#include "core/radix_sort.h"
#include "core/shared_prefix.h"

namespace stowfold {

namespace {

constexpr int kInitialSlotBits = 10;
constexpr std::size_t kFirstChunkBytes = 4096;
// From this size on, a table that grows lets the old one go first.
constexpr int kRebuiltSlotBits = 20;
// How many slots such a growth sorts at a time.
constexpr std::size_t kGrowBatch = std::size_t{1} << 16;
// The longest text that the next one may share bytes with.
constexpr std::size_t kMostSharedBytes = 4096;
// The most bytes before a text's rest: its count and its two lengths.
constexpr std::size_t kMostHeaderBytes = 21;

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

// A stored text's count byte.
constexpr char kNeverAgain = 0;
constexpr char kOnceAgain = 1;
constexpr char kMoreAgain = 2;

}  // namespace

LoweredNameSet::LoweredNameSet()
    : slots_(std::size_t{1} << kInitialSlotBits, 0), slot_bits_(kInitialSlotBits) {}

std::uint64_t LoweredNameSet::Store(std::string_view text) {
    constexpr std::size_t kChunkBytes = std::size_t{1} << kChunkBits;
    const std::size_t most = kMostHeaderBytes + text.size();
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
    const std::size_t shared = SharedPrefixLength(last_, text);
    chunk.push_back(kNeverAgain);
    AppendLength(chunk, shared);
    AppendLength(chunk, text.size() - shared);
    chunk.append(text.substr(shared));
    // A long text is not kept for the next to share from, so that it is not
    // held twice.
    if (text.size() <= kMostSharedBytes) {
        last_.resize(shared);
        last_.append(text.substr(shared));
    } else {
        last_.clear();
    }
    return (block_ << kPlaceBits) | block_texts_++;
}

char* LoweredNameSet::CountOf(Slot slot, std::string_view text) {
    const std::uint64_t where = (slot >> kTagBits) - 1;
    const std::uint64_t block = where >> kPlaceBits;
    std::string& chunk = chunks_[block >> kChunkBits];
    std::size_t at = block & ((std::uint64_t{1} << kChunkBits) - 1);
    // How many first bytes of `text` the text walked to so far has: a later
    // text of the block has no more of them than it takes over from the one
    // before, so the texts are compared without being copied out.
    std::uint64_t alike = 0;
    for (std::uint64_t place = 0;; ++place) {
        const std::size_t count_at = at++;
        const std::uint64_t shared = ReadLength(chunk, at);
        const std::uint64_t rest_size = ReadLength(chunk, at);
        const std::string_view rest = std::string_view(chunk).substr(at, rest_size);
        at += rest_size;
        if (shared <= alike) alike = shared + SharedPrefixLength(rest, text.substr(shared));
        if (place == (where & (kBlockTexts - 1))) {
            const bool same = shared + rest_size == text.size() && alike == text.size();
            return same ? chunk.data() + count_at : nullptr;
        }
    }
}

void LoweredNameSet::Place(Slot slot, std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t index = HomeOf(hash);
    while (slots_[index] != 0) index = (index + 1) & mask;
    slots_[index] = slot;
}

void LoweredNameSet::InsertAllCounting(std::span<const std::string> texts,
                                       std::span<Earlier> earlier) {
    // Each text's slot is fetched kAhead texts before its insertion: far
    // enough ahead for memory to answer, near enough that it stays cached.
    // Half way there, the slot is read, and the stored text its tag points
    // at is fetched too, so that a text that comes again, whose earlier
    // copy may lie anywhere in the arena, is compared without waiting.
    constexpr std::size_t kAhead = 16;
    constexpr std::size_t kTextAhead = kAhead / 2;
    std::uint64_t hashes[kAhead];
    for (std::size_t i = 0; i < std::min(kAhead, texts.size()); ++i) {
        hashes[i] = HashText(texts[i]);
        PrefetchSlot(hashes[i]);
    }
    for (std::size_t i = 0; i < std::min(kTextAhead, texts.size()); ++i) PrefetchText(hashes[i]);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        earlier[i] = InsertCounting(texts[i], hashes[i % kAhead]);
        if (i + kAhead < texts.size()) {
            hashes[i % kAhead] = HashText(texts[i + kAhead]);
            PrefetchSlot(hashes[i % kAhead]);
        }
        if (i + kTextAhead < texts.size()) PrefetchText(hashes[(i + kTextAhead) % kAhead]);
    }
}

void LoweredNameSet::PrefetchSlot(std::uint64_t hash) const {
    __builtin_prefetch(slots_.data() + HomeOf(hash));
}

void LoweredNameSet::PrefetchText(std::uint64_t hash) const {
    const std::uint64_t tag = hash >> (64 - kTagBits);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t index = HomeOf(hash); slots_[index] != 0; index = (index + 1) & mask) {
        const Slot slot = slots_[index];
        if ((slot & ((std::uint64_t{1} << kTagBits) - 1)) != tag) continue;
        const std::uint64_t block = ((slot >> kTagBits) - 1) >> kPlaceBits;
        const char* const at =
            chunks_[block >> kChunkBits].data() + (block & ((std::uint64_t{1} << kChunkBits) - 1));
        // A block of short texts fits in two cache lines.
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        return;
    }
}

LoweredNameSet::Earlier LoweredNameSet::InsertCounting(std::string_view text, std::uint64_t hash) {
    const std::uint64_t tag = hash >> (64 - kTagBits);
    const std::size_t mask = slots_.size() - 1;
    std::size_t index = HomeOf(hash);
    for (; slots_[index] != 0; index = (index + 1) & mask) {
        const Slot slot = slots_[index];
        if ((slot & ((std::uint64_t{1} << kTagBits) - 1)) != tag) continue;
        char* const count = CountOf(slot, text);
        if (count == nullptr) continue;
        if (*count == kNeverAgain) {
            *count = kOnceAgain;
            return Earlier::kOnce;
        }
        *count = kMoreAgain;
        return Earlier::kMore;
    }
    slots_[index] = ((Store(text) + 1) << kTagBits) | tag;
    ++count_;
    // At most three quarters full keeps the probes short.
    if (count_ * 4 > slots_.size() * 3) Grow();
    return Earlier::kNever;
}

void LoweredNameSet::Grow() {
    ++slot_bits_;
    if (slot_bits_ < kRebuiltSlotBits) {
        // A slot's tag is the top of its hash, so the old table, walked
        // from its start, fills the new one from its start too.
        std::vector<Slot> held(slots_.size() * 2, 0);
        held.swap(slots_);
        const std::uint64_t mask = slots_.size() - 1;
        for (const Slot slot : held) {
            if (slot == 0) continue;
            std::size_t index = static_cast<std::size_t>(
                (slot & ((std::uint64_t{1} << kTagBits) - 1)) >> (kTagBits - slot_bits_));
            while (slots_[index] != 0) index = (index + 1) & mask;
            slots_[index] = slot;
        }
        return;
    }
    // A large table goes before the new one comes: the texts in the arena,
    // walked from its start, say where every slot goes.
    std::vector<Slot>().swap(slots_);
    slots_.assign(std::size_t{1} << slot_bits_, 0);
    // The slots go in by batches sorted by their homes, so that the table
    // is written from start to end once a batch rather than at random.
    struct Pending {
        std::uint64_t hash;
        Slot slot;
    };
    std::vector<Pending> pending;
    pending.reserve(std::min(kGrowBatch, count_));
    const auto place_pending = [&] {
        RadixSort(pending, slot_bits_,
                  [this](const Pending& entry) { return entry.hash >> (64 - slot_bits_); });
        for (const Pending& entry : pending) Place(entry.slot, entry.hash);
        pending.clear();
    };
    std::string text;
    for (std::size_t chunk_index = 0; chunk_index < chunks_.size(); ++chunk_index) {
        const std::string& chunk = chunks_[chunk_index];
        std::uint64_t block = 0;
        std::size_t place = kBlockTexts;
        for (std::size_t at = 0; at < chunk.size();) {
            if (place == kBlockTexts) {
                block = (std::uint64_t{chunk_index} << kChunkBits) | at;
                place = 0;
            }
            ++at;  // the count
            const std::uint64_t shared = ReadLength(chunk, at);
            const std::uint64_t rest = ReadLength(chunk, at);
            text.resize(shared);
            text.append(chunk, at, rest);
            at += rest;
            const std::uint64_t hash = HashText(text);
            const std::uint64_t where = (block << kPlaceBits) | place++;
            pending.push_back({hash, ((where + 1) << kTagBits) | (hash >> (64 - kTagBits))});
            if (pending.size() == kGrowBatch) place_pending();
        }
    }
    place_pending();
}

}  // namespace stowfold
