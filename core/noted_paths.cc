#include "core/noted_paths.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace stowfold {

namespace {

constexpr std::size_t kSmallestTable = 64;
// A record's place: the block's number above these bits, the offset below.
constexpr unsigned kOffsetBits = 22;
constexpr std::size_t kBlockBytes = std::size_t{1} << kOffsetBits;
// Before each name, the folder's number and the name's size, each in 7-bit
// groups, low first, the high bit set on all but the last: most take a byte.
// The first block starts past the places that mean "no record" and kWritten.
constexpr std::size_t kFirstOffset = 8;

char* PutNumber(char* at, std::uint64_t value) {
    while (value >= 0x80) {
        *at++ = static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<char>(value);
    return at;
}

std::size_t SizeOfNumber(std::uint64_t value) {
    std::size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

const char* GetNumber(const char* at, std::uint64_t& value) {
    value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return at;
    }
}

std::uint64_t Join(std::uint32_t low, std::uint16_t high) {
    return static_cast<std::uint64_t>(high) << 32 | low;
}

// Folders searched one by one before the table of all of them is asked: a
// run notes paths in a few folders.
constexpr std::size_t kFoldersSearched = 16;

// The slot a slot's tag starts its probe at, in a table of `size` slots.
std::size_t HomeOf(std::uint32_t tag, std::size_t size) {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(tag) * size) >> 32);
}

}  // namespace

NotedPaths::NotedPaths(const Locale& locale, char separator)
    : locale_(locale), separator_(separator) {}

std::uint32_t NotedPaths::FolderOf(std::string_view folder) {
    const std::size_t searched = std::min(folders_.size(), kFoldersSearched);
    for (std::size_t number = 0; number < searched; ++number) {
        if (folders_[number] == folder) return static_cast<std::uint32_t>(number);
    }
    const std::string spelt(folder);
    if (folders_.size() > kFoldersSearched) {
        const auto known = folder_numbers_.find(spelt);
        if (known != folder_numbers_.end()) return known->second;
    }
    const auto number = static_cast<std::uint32_t>(folders_.size());
    const std::string lowered = locale_.Lower(folder);
    const auto lowered_number = static_cast<std::uint32_t>(lowered_folder_numbers_.size());
    lowered_folder_of_.push_back(lowered_folder_numbers_.emplace(lowered, lowered_number).first->second);
    folders_.push_back(spelt);
    folder_numbers_.emplace(spelt, number);
    return number;
}

NotedPaths::Split NotedPaths::SplitOf(std::string_view path) {
    const std::size_t separator = path.find_last_of(separator_);
    const std::size_t name_at = separator == std::string_view::npos ? 0 : separator + 1;
    const std::uint32_t folder = FolderOf(path.substr(0, name_at));
    const std::string_view name = path.substr(name_at);
    lowered_name_.assign(name);
    locale_.LowerInPlace(lowered_name_);
    const std::uint64_t hash = std::hash<std::string_view>{}(lowered_name_) ^
                               (static_cast<std::uint64_t>(lowered_folder_of_[folder]) + 1) *
                                   0x9E3779B97F4A7C15ULL;
    return Split{folder, name, static_cast<std::uint32_t>(hash >> 32)};
}

NotedPaths::Record NotedPaths::RecordAt(std::uint64_t at) const {
    const char* head = blocks_[at >> kOffsetBits].get() + (at & (kBlockBytes - 1));
    std::uint64_t folder = 0;
    std::uint64_t size = 0;
    head = GetNumber(GetNumber(head, folder), size);
    return Record{static_cast<std::uint32_t>(folder),
                  std::string_view(head, static_cast<std::size_t>(size))};
}

bool NotedPaths::RecordIs(std::uint64_t record, const Split& split) {
    const auto [folder, name] = RecordAt(record);
    if (lowered_folder_of_[folder] != lowered_folder_of_[split.folder]) return false;
    if (name.size() != split.name.size()) return false;
    // Most paths come again as first spelt.
    if (name == split.name) return true;
    lowered_record_.assign(name);
    locale_.LowerInPlace(lowered_record_);
    return lowered_record_ == lowered_name_;
}

std::uint64_t NotedPaths::AddRecord(const Split& split) {
    const std::size_t size =
        SizeOfNumber(split.folder) + SizeOfNumber(split.name.size()) + split.name.size();
    if (blocks_.empty() || block_used_ + size > block_size_) {
        // A record longer than a block has one of its own.
        block_used_ = blocks_.empty() ? kFirstOffset : 0;
        block_size_ = std::max(kBlockBytes, block_used_ + size);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size_));
    }
    char* const head = blocks_.back().get() + block_used_;
    char* const name = PutNumber(PutNumber(head, split.folder), split.name.size());
    std::memcpy(name, split.name.data(), split.name.size());
    const std::uint64_t at = (static_cast<std::uint64_t>(blocks_.size() - 1) << kOffsetBits) |
                             block_used_;
    block_used_ += size;
    return at;
}

std::size_t NotedPaths::SlotOf(const Split& split) {
    const std::size_t size = slots_.size();
    std::size_t slot = HomeOf(split.tag, size);
    // The table is never full, so every probe run ends at an empty slot.
    for (;;) {
        const Slot& held = slots_[slot];
        const std::uint64_t record = Join(held.record_low, held.record_high);
        if (record == 0) return slot;
        if (held.tag == split.tag && RecordIs(record, split)) return slot;
        if (++slot == size) slot = 0;
    }
}

std::optional<NotedPaths::Entry> NotedPaths::Find(std::string_view path) {
    if (live_ == 0) return std::nullopt;
    const Slot& slot = slots_[SlotOf(SplitOf(path))];
    if (slot.record_low == 0 && slot.record_high == 0) return std::nullopt;
    const Source source = Join(slot.source_low, slot.source_high);
    return Entry{source != 0, source};
}

std::size_t NotedPaths::SetEntry(const Split& split, bool present, Source source) {
    // At most four slots in five are used.
    if ((live_ + 1) * 5 > slots_.size() * 4) Grow();
    const std::size_t at = SlotOf(split);
    Slot& slot = slots_[at];
    if (slot.record_low == 0 && slot.record_high == 0) {
        const std::uint64_t record = AddRecord(split);
        slot.tag = split.tag;
        slot.record_low = static_cast<std::uint32_t>(record);
        slot.record_high = static_cast<std::uint16_t>(record >> 32);
        ++live_;
    }
    const Source held = present ? source : 0;
    slot.source_low = static_cast<std::uint32_t>(held);
    slot.source_high = static_cast<std::uint16_t>(held >> 32);
    return at;
}

NotedPaths::Source NotedPaths::SetAbsent(std::string_view path) {
    const std::size_t at = SetEntry(SplitOf(path), false, 0);
    return Join(slots_[at].record_low, slots_[at].record_high);
}

void NotedPaths::SetFile(std::string_view path, Source source) {
    SetEntry(SplitOf(path), true, source);
}

std::string NotedPaths::PathOf(Source source) const {
    const auto [folder, name] = RecordAt(source);
    std::string path = folders_[folder];
    path += name;
    return path;
}

void NotedPaths::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() < kSmallestTable ? kSmallestTable : old.size() + old.size() / 2,
                  Slot{});
    const std::size_t size = slots_.size();
    for (const Slot& held : old) {
        const std::uint64_t record = Join(held.record_low, held.record_high);
        if (record == 0) continue;
        std::size_t slot = HomeOf(held.tag, size);
        while (slots_[slot].record_low != 0 || slots_[slot].record_high != 0) {
            if (++slot == size) slot = 0;
        }
        slots_[slot] = held;
    }
}

}  // namespace stowfold
