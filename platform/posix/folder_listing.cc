#include "platform/posix/folder_listing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "platform/posix/cp1252_codec.h"

namespace stowfold::posix {
namespace {

constexpr std::size_t kSmallestTable = 16;
// Every arena offset fits in an Offset.
constexpr std::size_t kArenaLimit = std::size_t{1} << 32;

unsigned char Lower(char byte) { return static_cast<unsigned char>(LowerCp1252(byte)); }

// Up to eight bytes of `name` from `at`, lowered by the table, the first
// in the lowest byte of the word.
std::uint64_t LoweredWord(std::string_view name, std::size_t at, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) {
        word |= std::uint64_t{Lower(name[at + i])} << (8 * i);
    }
    return word;
}

std::uint64_t WordAt(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The 128-bit product of the two, its halves folded into one word: each
// bit of either factor reaches most bits of the result in one step.
std::uint64_t FoldedProduct(std::uint64_t left, std::uint64_t right) {
    __extension__ typedef unsigned __int128 Wide;
    const Wide product = static_cast<Wide>(left) * right;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

constexpr std::uint64_t kFirstKey = 0xA0761D6478BD642Full;
constexpr std::uint64_t kSecondKey = 0xE7037ED1A0B428DBull;
constexpr std::uint64_t kLastKey = 0x8EBC6AF09C88C6E3ull;

// The hash of a name of eight bytes or more, each word of it lowered by
// `lower`: sixteen bytes a step, then the last eight, and the eight before
// them when more than eight are left. Those may overlap bytes hashed
// already; the hash is still one of the lowered name alone.
template <typename LowerWord>
std::uint64_t HashOfWords(std::string_view name, LowerWord lower) {
    const char* const bytes = name.data();
    const std::size_t size = name.size();
    std::uint64_t hash = size ^ kFirstKey;
    std::size_t at = 0;
    for (; at + 16 <= size; at += 16) {
        hash = FoldedProduct(lower(WordAt(bytes + at)) ^ kSecondKey,
                             lower(WordAt(bytes + at + 8)) ^ hash);
    }
    const std::uint64_t before = size - at > 8 ? lower(WordAt(bytes + at)) : 0;
    const std::uint64_t last = lower(WordAt(bytes + size - 8));
    return FoldedProduct(FoldedProduct(before ^ kSecondKey, last ^ hash) ^ size, kLastKey);
}

std::uint64_t TableLoweredWord(std::uint64_t word) {
    char bytes[sizeof word];
    std::memcpy(bytes, &word, sizeof word);
    for (char& byte : bytes) byte = LowerCp1252(byte);
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A hash of the lowered name, the same for all its case variants. A name
// is hashed on every lookup, so the common one, of ASCII bytes only, is
// lowered eight bytes at once; whether a name holds another byte is the
// same for all its case variants, so such a name may be hashed otherwise.
std::uint64_t LoweredHash(std::string_view name) {
    if (name.size() < 8) {
        const std::uint64_t word = LoweredWord(name, 0, name.size());
        return FoldedProduct(FoldedProduct(kSecondKey, word ^ kFirstKey) ^ name.size(), kLastKey);
    }
    bool ascii = true;
    const std::uint64_t hash = HashOfWords(name, [&ascii](std::uint64_t word) {
        if (!LowerAsciiWord(word)) ascii = false;
        return word;
    });
    return ascii ? hash : HashOfWords(name, TableLoweredWord);
}

// A type byte, the name and its zero byte.
std::size_t EntrySize(std::string_view name) { return name.size() + 2; }

}  // namespace

std::uint64_t FolderListing::HashOf(std::string_view name) { return LoweredHash(name); }

FolderListing::Probe FolderListing::ProbeOf(std::string_view name) const {
    return ProbeOfHash(LoweredHash(name));
}

FolderListing::Probe FolderListing::ProbeOfHash(std::uint64_t hash) const {
    // Fibonacci hashing spreads the hash over the whole table; the tag is
    // the hash's top byte, kept clear of the two marks.
    const int bits = std::countr_zero(tags_.size());
    const auto home = static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    const auto tag = static_cast<std::uint8_t>(hash >> 56);
    return Probe{home, tag > kRemoved ? tag : static_cast<std::uint8_t>(tag + 2)};
}

std::string_view FolderListing::NameAt(Offset offset) const {
    return std::string_view(arena_.data() + offset + 1);
}

bool FolderListing::MatchesLowered(Offset offset, std::string_view name) const {
    // Stops at the listed name's zero byte, so never reads past its entry.
    const char* listed = arena_.data() + offset + 1;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (listed[i] == '\0' || Lower(listed[i]) != Lower(name[i])) return false;
    }
    return listed[name.size()] == '\0';
}

bool FolderListing::MatchesExactly(Offset offset, std::string_view name) const {
    // The zero byte ends the listed name, so a longer one differs at the
    // name's end and a shorter one before it.
    const char* listed = arena_.data() + offset + 1;
    return std::memcmp(listed, name.data(), name.size()) == 0 && listed[name.size()] == '\0';
}

std::optional<ListedEntry> FolderListing::Find(std::string_view name, std::uint64_t hash) const {
    if (tags_.empty()) return std::nullopt;
    const Probe probe = ProbeOfHash(hash);
    const std::size_t mask = tags_.size() - 1;
    std::optional<ListedEntry> earliest;
    for (std::size_t slot = probe.home; tags_[slot] != kEmpty; slot = (slot + 1) & mask) {
        if (tags_[slot] != probe.tag) continue;
        const Offset offset = offsets_[slot];
        // A match is as long as the name asked. The exact spelling, the
        // usual answer, is told by memcmp before any byte is lowered.
        const ListedEntry entry{std::string_view(arena_.data() + offset + 1, name.size()),
                                static_cast<EntryType>(arena_[offset])};
        if (MatchesExactly(offset, name)) return entry;
        if (!MatchesLowered(offset, name)) continue;
        if (!earliest || entry.name < earliest->name) earliest = entry;
    }
    return earliest;
}

std::optional<std::size_t> FolderListing::ExactSlot(std::string_view name, Probe probe) const {
    const std::size_t mask = tags_.size() - 1;
    for (std::size_t slot = probe.home; tags_[slot] != kEmpty; slot = (slot + 1) & mask) {
        if (tags_[slot] == probe.tag && MatchesExactly(offsets_[slot], name)) return slot;
    }
    return std::nullopt;
}

namespace {

// No folder holds such a name, so there is nothing to list.
bool Unlistable(std::string_view name) {
    return name.empty() || std::memchr(name.data(), '\0', name.size()) != nullptr;
}

}  // namespace

bool FolderListing::AppendEntry(std::string_view name, EntryType type) {
    if (arena_.size() + EntrySize(name) > kArenaLimit) return false;
    const std::size_t old_size = arena_.size();
    arena_.resize(old_size + EntrySize(name));
    char* entry = arena_.data() + old_size;
    entry[0] = static_cast<char>(type);
    std::memcpy(entry + 1, name.data(), name.size());
    entry[1 + name.size()] = '\0';
    return true;
}

bool FolderListing::Add(std::string_view name, EntryType type, std::uint64_t hash) {
    if (Unlistable(name)) return true;
    // The table may be rebuilt below, but only its size changes where the
    // name goes.
    if (!tags_.empty()) {
        if (const auto slot = ExactSlot(name, ProbeOfHash(hash))) {
            arena_[offsets_[*slot]] = static_cast<char>(type);
            return true;
        }
    }
    if (!MakeRoom(name.size())) return false;
    const auto offset = static_cast<Offset>(arena_.size());
    AppendEntry(name, type);
    // The name is not listed, so the first removed slot of its run can take it.
    const Probe probe = ProbeOfHash(hash);
    const std::size_t mask = tags_.size() - 1;
    std::size_t slot = probe.home;
    while (tags_[slot] != kEmpty && tags_[slot] != kRemoved) slot = (slot + 1) & mask;
    if (tags_[slot] == kEmpty) ++used_;
    tags_[slot] = probe.tag;
    offsets_[slot] = offset;
    ++live_;
    return true;
}

void FolderListing::Remove(std::string_view name, std::uint64_t hash) {
    if (const auto slot = SlotOf(name, hash)) RemoveSlot(*slot);
}

std::optional<std::size_t> FolderListing::SlotOf(std::string_view name, std::uint64_t hash) const {
    if (tags_.empty()) return std::nullopt;
    return ExactSlot(name, ProbeOfHash(hash));
}

EntryType FolderListing::TypeInSlot(std::size_t slot) const {
    return static_cast<EntryType>(arena_[offsets_[slot]]);
}

void FolderListing::RemoveSlot(std::size_t slot) {
    const Offset offset = offsets_[slot];
    dead_bytes_ += EntrySize(NameAt(offset));
    arena_[offset] = kDeadType;
    tags_[slot] = kRemoved;
    --live_;
}

bool FolderListing::MakeRoom(std::size_t name_size) {
    const std::size_t entry_size = name_size + 2;
    const auto fits = [&] { return arena_.size() + entry_size <= kArenaLimit; };
    if (!fits() && dead_bytes_ > 0) Rebuild(tags_.size(), true);
    if (!fits()) return false;
    // At most half the slots are in use, so every probe run ends at an
    // empty slot and stays short.
    if ((used_ + 1) * 2 <= tags_.size()) return true;
    // Grow while the live names alone would fill more than 3/8 of the
    // table: a table mostly full of removed slots is refilled at its size,
    // and either way many additions pass before the next rebuild.
    std::size_t capacity = std::max(kSmallestTable, tags_.size());
    while ((live_ + 1) * 8 > capacity * 3) capacity *= 2;
    Rebuild(capacity, dead_bytes_ > arena_.size() / 2);
    return true;
}

void FolderListing::Rebuild(std::size_t capacity, bool compact) {
    if (compact) {
        std::string kept;
        kept.reserve(arena_.size() - dead_bytes_);
        for (std::size_t offset = 0; offset < arena_.size();) {
            const std::size_t size = EntrySize(NameAt(static_cast<Offset>(offset)));
            if (arena_[offset] != kDeadType) kept.append(arena_, offset, size);
            offset += size;
        }
        arena_.swap(kept);
        dead_bytes_ = 0;
    }
    tags_.assign(capacity, kEmpty);
    offsets_.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t offset = 0; offset < arena_.size();) {
        const std::string_view name = NameAt(static_cast<Offset>(offset));
        if (arena_[offset] != kDeadType) {
            const Probe probe = ProbeOf(name);
            std::size_t slot = probe.home;
            while (tags_[slot] != kEmpty) slot = (slot + 1) & mask;
            tags_[slot] = probe.tag;
            offsets_[slot] = static_cast<Offset>(offset);
        }
        offset += EntrySize(name);
    }
    used_ = live_;
}

void FolderListing::IndexAll() {
    std::size_t capacity = kSmallestTable;
    while (live_ * 8 > capacity * 3) capacity *= 2;
    tags_.assign(capacity, kEmpty);
    offsets_.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t offset = 0; offset < arena_.size();) {
        const std::string_view name = NameAt(static_cast<Offset>(offset));
        const std::size_t entry_size = EntrySize(name);
        const Probe probe = ProbeOf(name);
        std::size_t slot = probe.home;
        for (; tags_[slot] != kEmpty; slot = (slot + 1) & mask) {
            if (tags_[slot] == probe.tag && MatchesExactly(offsets_[slot], name)) break;
        }
        if (tags_[slot] == kEmpty) {
            tags_[slot] = probe.tag;
            offsets_[slot] = static_cast<Offset>(offset);
        } else {
            // Read twice (the folder changed while it was read): the later
            // type counts, and this entry's bytes are dead.
            arena_[offsets_[slot]] = arena_[offset];
            arena_[offset] = kDeadType;
            dead_bytes_ += entry_size;
            --live_;
        }
        offset += entry_size;
    }
    used_ = live_;
}

bool FolderListing::Builder::Add(std::string_view name, EntryType type) {
    if (Unlistable(name)) return true;
    if (!listing_.AppendEntry(name, type)) return false;
    ++listing_.live_;
    return true;
}

FolderListing FolderListing::Builder::Build() && {
    listing_.IndexAll();
    return std::move(listing_);
}

namespace {

std::uint64_t FingerprintOf(std::string_view name) {
    const std::uint64_t fingerprint = LoweredHash(name);
    return fingerprint > 1 ? fingerprint : fingerprint + 2;
}

}  // namespace

std::size_t FolderFingerprints::HomeOf(std::uint64_t fingerprint) const {
    return static_cast<std::size_t>(((fingerprint >> 32) * slots_.size()) >> 32);
}

std::optional<std::size_t> FolderFingerprints::SlotOf(std::uint64_t fingerprint) const {
    if (slots_.empty()) return std::nullopt;
    for (std::size_t slot = HomeOf(fingerprint); slots_[slot] != kEmpty; slot = Next(slot)) {
        if (slots_[slot] == fingerprint) return slot;
    }
    return std::nullopt;
}

bool FolderFingerprints::MayHold(std::string_view name) const {
    return SlotOf(FingerprintOf(name)).has_value();
}

void FolderFingerprints::Add(std::string_view name) {
    // At most 7/8 of the slots in use keeps every run short and ending at
    // an empty slot; a refill leaves 5/8 in use, so that many additions
    // pass before the next.
    if ((used_ + 1) * 8 > slots_.size() * 7) {
        Rebuild(std::max(kSmallestTable, (live_ + 1) * 8 / 5));
    }
    const std::uint64_t fingerprint = FingerprintOf(name);
    std::size_t slot = HomeOf(fingerprint);
    while (slots_[slot] != kEmpty && slots_[slot] != kRemoved) slot = Next(slot);
    if (slots_[slot] == kEmpty) ++used_;
    slots_[slot] = fingerprint;
    ++live_;
}

void FolderFingerprints::Remove(std::string_view name) {
    const auto slot = SlotOf(FingerprintOf(name));
    if (!slot) return;
    slots_[*slot] = kRemoved;
    --live_;
}

void FolderFingerprints::Rebuild(std::size_t capacity) {
    std::vector<std::uint64_t> old(capacity, kEmpty);
    old.swap(slots_);
    for (const std::uint64_t fingerprint : old) {
        if (fingerprint == kEmpty || fingerprint == kRemoved) continue;
        std::size_t slot = HomeOf(fingerprint);
        while (slots_[slot] != kEmpty) slot = Next(slot);
        slots_[slot] = fingerprint;
    }
    used_ = live_;
}

}  // namespace stowfold::posix
