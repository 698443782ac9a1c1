#include "core/noted_paths.h"

#include <functional>
#include <utility>

namespace stowfold {

namespace {

constexpr std::size_t kSmallestTable = 64;

std::uint64_t HashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

std::size_t NotedPaths::SlotOf(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = static_cast<std::size_t>(hash) & mask;
    // The table is at most half full, so every probe run ends at an empty slot.
    while (slots_[slot].used) {
        const Slot& held = slots_[slot];
        if (held.hash == hash &&
            std::string_view(arena_).substr(held.key_offset, held.key_size) == key) {
            return slot;
        }
        slot = (slot + 1) & mask;
    }
    return slot;
}

const NotedPaths::Entry* NotedPaths::Find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[SlotOf(key, HashOf(key))];
    return slot.used ? &slot.entry : nullptr;
}

void NotedPaths::SetFile(std::string_view key, std::string_view moved_from) {
    Entry entry{true, arena_.size(), moved_from.size()};
    arena_.append(moved_from);
    Set(key, entry);
}

void NotedPaths::SetFileAs(std::string_view key, const Entry& source) {
    Set(key, Entry{true, source.from_offset, source.from_size});
}

void NotedPaths::SetAbsent(std::string_view key) { Set(key, Entry{}); }

void NotedPaths::Set(std::string_view key, const Entry& entry) {
    if ((live_ + 1) * 2 > slots_.size()) Grow();
    const std::uint64_t hash = HashOf(key);
    Slot& slot = slots_[SlotOf(key, hash)];
    if (!slot.used) {
        slot.used = true;
        slot.hash = hash;
        slot.key_offset = arena_.size();
        slot.key_size = key.size();
        arena_.append(key);
        ++live_;
    }
    slot.entry = entry;
}

void NotedPaths::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? kSmallestTable : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& held : old) {
        if (!held.used) continue;
        std::size_t slot = static_cast<std::size_t>(held.hash) & mask;
        while (slots_[slot].used) slot = (slot + 1) & mask;
        slots_[slot] = held;
    }
}

}  // namespace stowfold
