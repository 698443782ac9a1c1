#include "core/noted_paths.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/errors.h"

namespace stowfold {

namespace {

// Slots in a part when its first path is noted.
constexpr std::size_t kSmallestPart = 16;
constexpr std::size_t kDoublingPart = 4096;
// A record's place: its block's number above these bits, its offset in the
// block below them.
constexpr unsigned kOffsetBits = 22;
constexpr std::size_t kBlockBytes = std::size_t{1} << kOffsetBits;
// Blocks start small, for a run that notes few names by name, and double
// up to kBlockBytes.
constexpr std::size_t kFirstBlockBytes = 4096;
// The top bit of a place tells a reference from a record.
constexpr std::size_t kMostBlocks = std::size_t{1} << (31 - kOffsetBits);
// A record starts with the source of a file noted kOtherSource at its path
// (4 bytes); then, before the name, the folder's number, the name's size
// and the number of its leading digits packed, each in 7-bit groups, low
// first, the high bit set on all but the last: most take a byte.
constexpr std::size_t kSourceBytes = sizeof(std::uint32_t);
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

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of each byte that is one of kHexDigits, 16 for the others.
constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(16);
    for (std::uint8_t value = 0; value < 16; ++value) {
        values[static_cast<unsigned char>(kHexDigits[value])] = value;
    }
    return values;
}();

unsigned ValueOf(char byte) { return kDigitValues[static_cast<unsigned char>(byte)]; }

// Packs the digits `name` starts with, two to a byte, at `packed`; gives
// how many it packed.
std::size_t PackLeadingDigits(std::string_view name, char* packed) {
    std::size_t at = 0;
    for (; at + 1 < name.size(); at += 2) {
        const unsigned high = ValueOf(name[at]);
        const unsigned low = ValueOf(name[at + 1]);
        if ((high | low) > 15) break;
        *packed++ = static_cast<char>(high << 4 | low);
    }
    if (at < name.size() && ValueOf(name[at]) < 16) {
        *packed = static_cast<char>(ValueOf(name[at]) << 4);
        ++at;
    }
    return at;
}

// Folders searched one by one before the table of all of them is asked: a
// run notes paths in a few folders.
constexpr std::size_t kFoldersSearched = 16;

// The slot a slot's tag starts its probe at, in a table of `size` slots.
std::size_t HomeOf(std::uint32_t tag, std::size_t size) {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(tag) * size) >> 32);
}

std::uint64_t Mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDULL;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ULL;
    value ^= value >> 33;
    return value;
}

// The bytes hashed eight at a time from `seed`; each step multiplies the
// whole state, so which texts collide depends on the seed.
std::uint64_t HashOf(std::string_view bytes, std::uint64_t seed) {
    std::uint64_t hash = seed ^ bytes.size();
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
        hash ^= hash >> 32;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    return Mix(hash ^ tail ^ 0x9E3779B97F4A7C15ULL);
}

// Where the last name of `path` starts: past its last `separator`, found
// eight bytes at a time from the end.
std::size_t NameStart(std::string_view path, char separator) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t spread = kOnes * static_cast<unsigned char>(separator);
    std::size_t end = path.size();
    while (end >= 8) {
        std::uint64_t word;
        std::memcpy(&word, path.data() + end - 8, 8);
        const std::uint64_t diff = word ^ spread;
        // Nonzero iff some byte of the word is the separator.
        if (((diff - kOnes) & ~diff & (kOnes << 7)) != 0) break;
        end -= 8;
    }
    while (end > 0 && path[end - 1] != separator) --end;
    return end;
}

// What an index cannot know beforehand: the clock and where the table
// lives. Only the spread of the slots hangs on it, never an answer.
std::uint64_t FreshSeed(const void* table) {
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return Mix(ticks ^ Mix(reinterpret_cast<std::uintptr_t>(table)));
}

}  // namespace

NotedPaths::NotedPaths(const Locale& locale, char separator)
    : locale_(locale), separator_(separator), seed_(FreshSeed(this)) {}

std::uint32_t NotedPaths::FolderOf(std::string_view folder, std::uint32_t guess) {
    if (guess < folders_.size() && folders_[guess] == folder) return guess;
    if (last_folder_ < folders_.size() && folders_[last_folder_] == folder) return last_folder_;
    const std::size_t searched = std::min(folders_.size(), kFoldersSearched);
    for (std::size_t number = 0; number < searched; ++number) {
        if (folders_[number] == folder) return last_folder_ = static_cast<std::uint32_t>(number);
    }
    std::string spelt(folder);
    if (folders_.size() > kFoldersSearched) {
        const auto known = folder_numbers_.find(spelt);
        if (known != folder_numbers_.end()) return last_folder_ = known->second;
    }
    const auto number = static_cast<std::uint32_t>(folders_.size());
    const std::string lowered = locale_.Lower(folder);
    const auto lowered_number = static_cast<std::uint32_t>(lowered_folder_numbers_.size());
    lowered_folder_of_.push_back(
        lowered_folder_numbers_.emplace(lowered, lowered_number).first->second);
    folder_numbers_.emplace(spelt, number);
    folders_.push_back(std::move(spelt));
    return last_folder_ = number;
}

void NotedPaths::KeyOf(std::string_view path, Key& key) {
    const std::size_t name_at = NameStart(path, separator_);
    key.folder_ = FolderOf(path.substr(0, name_at), key.folder_);
    key.folder_size_ = name_at;
    key.name_.assign(path.substr(name_at));
    key.lowered_.assign(key.name_);
    locale_.LowerInPlace(key.lowered_);
    const std::uint64_t hash = HashOf(key.lowered_, seed_ + lowered_folder_of_[key.folder_]);
    key.tag_ = static_cast<std::uint32_t>(hash >> 32) & ~kStateMask;
}

char* NotedPaths::RecordStart(std::uint32_t at) const {
    return blocks_[at >> kOffsetBits].get() + (at & (kBlockBytes - 1));
}

NotedPaths::Record NotedPaths::RecordAt(std::uint32_t at) const {
    const char* head = RecordStart(at) + kSourceBytes;
    std::uint64_t folder = 0;
    std::uint64_t size = 0;
    std::uint64_t digits = 0;
    head = GetNumber(GetNumber(GetNumber(head, folder), size), digits);
    return Record{static_cast<std::uint32_t>(folder), static_cast<std::size_t>(size),
                  static_cast<std::size_t>(digits), head};
}

void NotedPaths::NameOf(const Record& record, std::string& name) {
    name.resize(record.size);
    for (std::size_t at = 0; at < record.digits; ++at) {
        const auto pair = static_cast<unsigned char>(record.bytes[at / 2]);
        name[at] = kHexDigits[at % 2 == 0 ? pair >> 4 : pair & 0x0F];
    }
    std::memcpy(name.data() + record.digits, record.bytes + (record.digits + 1) / 2,
                record.size - record.digits);
}

bool NotedPaths::ReferencedIs(std::uint32_t reference, const Key& key) {
    path_source_->PathOf(reference, built_path_);
    const std::size_t name_at = NameStart(built_path_, separator_);
    if (built_path_.size() - name_at != key.name_.size()) return false;
    const std::uint32_t folder =
        FolderOf(std::string_view(built_path_).substr(0, name_at), key.folder_);
    if (lowered_folder_of_[folder] != lowered_folder_of_[key.folder_]) return false;
    record_name_.assign(built_path_, name_at);
    if (record_name_ == key.name_) return true;
    locale_.LowerInPlace(record_name_);
    return record_name_ == key.lowered_;
}

bool NotedPaths::RecordIs(std::uint32_t record, const Key& key) {
    if ((record & kReferenced) != 0) return ReferencedIs(record & ~kReferenced, key);
    const Record held = RecordAt(record);
    if (lowered_folder_of_[held.folder] != lowered_folder_of_[key.folder_]) return false;
    if (held.size != key.name_.size()) return false;
    NameOf(held, record_name_);
    // Most paths come again as first spelt.
    if (record_name_ == key.name_) return true;
    locale_.LowerInPlace(record_name_);
    return record_name_ == key.lowered_;
}

std::uint32_t NotedPaths::AddRecord(const Key& key) {
    if (path_source_ != nullptr) {
        const std::optional<std::uint32_t> reference =
            path_source_->ReferenceOf(key.folder_, folders_[key.folder_], key.name_);
        if (reference && *reference < kMostReferences) return *reference | kReferenced;
    }
    return AddNameRecord(key);
}

std::uint32_t NotedPaths::AddNameRecord(const Key& key) {
    const std::string_view name = key.name_;
    // Room for the name unpacked; what packing saves is left for the next.
    const std::size_t room =
        kSourceBytes + SizeOfNumber(key.folder_) + 2 * SizeOfNumber(name.size()) + name.size();
    if (blocks_.empty() || block_used_ + room > block_size_) {
        // The places of records run out long after memory would.
        if (blocks_.size() == kMostBlocks) throw IoError("Too many paths for a dry run", 0);
        // A record longer than a block has one of its own.
        block_used_ = blocks_.empty() ? kFirstOffset : 0;
        const std::size_t doubled = blocks_.empty() ? kFirstBlockBytes : block_size_ * 2;
        block_size_ = std::max(std::min(doubled, kBlockBytes), block_used_ + room);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size_));
    }
    char* const head = blocks_.back().get() + block_used_ + kSourceBytes;
    char* const sizes = PutNumber(PutNumber(head, key.folder_), name.size());
    // The packed digits go where they would be with a one-byte count, and
    // move up if their count takes more.
    std::size_t digits = PackLeadingDigits(name, sizes + 1);
    const std::size_t count_size = SizeOfNumber(digits);
    if (count_size > 1) std::memmove(sizes + count_size, sizes + 1, (digits + 1) / 2);
    char* const rest = PutNumber(sizes, digits) + (digits + 1) / 2;
    std::memcpy(rest, name.data() + digits, name.size() - digits);
    const auto at = static_cast<std::uint32_t>(((blocks_.size() - 1) << kOffsetBits) | block_used_);
    block_used_ = static_cast<std::size_t>(rest + name.size() - digits - blocks_.back().get());
    // A record's offset must fit its bits: a block of its own takes no more.
    if (block_size_ > kBlockBytes) block_used_ = block_size_;
    return at;
}

NotedPaths::Slot& NotedPaths::SlotOf(Part& part, const Key& key) {
    const std::size_t size = part.slots.size();
    std::size_t slot = HomeOf(key.tag_ << kPartBits, size);
    // A part is never full, so every probe run ends at an empty slot.
    for (;;) {
        Slot& held = part.slots[slot];
        if (held.record == 0) return held;
        if ((held.tag_state & ~kStateMask) == key.tag_ && RecordIs(held.record, key)) return held;
        if (++slot == size) slot = 0;
    }
}

std::optional<NotedPaths::Entry> NotedPaths::Find(const Key& key) {
    if (live_ == 0) return std::nullopt;
    Part& part = PartOf(key);
    if (part.live == 0) return std::nullopt;
    const Slot& slot = SlotOf(part, key);
    if (slot.record == 0) return std::nullopt;
    if (static_cast<State>(slot.tag_state & kStateMask) == State::kAbsent) return Entry{false, 0};
    return Entry{true, SourceOf(slot)};
}

NotedPaths::Source NotedPaths::SourceOf(const Slot& slot) const {
    switch (static_cast<State>(slot.tag_state & kStateMask)) {
        case State::kAbsent:
            return 0;
        case State::kWritten:
            return kWritten;
        case State::kUsualSource:
            return *path_source_->UsualSourceOf(slot.record & ~kReferenced) | kReferenced;
        case State::kOtherSource:
            break;
    }
    if ((slot.record & kReferenced) != 0) return other_sources_.at(slot.record);
    Source source;
    std::memcpy(&source, RecordStart(slot.record), kSourceBytes);
    return source;
}

NotedPaths::State NotedPaths::StateOfFile(std::uint32_t record, Source source) const {
    if (source == kWritten) return State::kWritten;
    if ((record & kReferenced) != 0 && (source & kReferenced) != 0 &&
        path_source_->UsualSourceOf(record & ~kReferenced) == (source & ~kReferenced)) {
        return State::kUsualSource;
    }
    return State::kOtherSource;
}

std::uint32_t NotedPaths::SetEntry(const Key& key, Source source) {
    Part& part = PartOf(key);
    // At most four slots in five are used.
    if ((part.live + 1) * 5 > part.slots.size() * 4) Grow(part);
    Slot& slot = SlotOf(part, key);
    if (slot.record == 0) {
        slot.record = AddRecord(key);
        ++part.live;
        ++live_;
    } else if (static_cast<State>(slot.tag_state & kStateMask) == State::kOtherSource &&
               (slot.record & kReferenced) != 0) {
        other_sources_.erase(slot.record);
    }
    const State state = source == 0 ? State::kAbsent : StateOfFile(slot.record, source);
    if (state == State::kOtherSource) {
        if ((slot.record & kReferenced) != 0) {
            other_sources_[slot.record] = source;
        } else {
            std::memcpy(RecordStart(slot.record), &source, kSourceBytes);
        }
    }
    slot.tag_state = key.tag_ | static_cast<std::uint32_t>(state);
    return slot.record;
}

NotedPaths::Source NotedPaths::SetAbsent(const Key& key) { return SetEntry(key, 0); }

void NotedPaths::SetFile(const Key& key, Source source) { SetEntry(key, source); }

std::string NotedPaths::PathOf(Source source) const {
    if ((source & kReferenced) != 0) {
        std::string path;
        path_source_->PathOf(source & ~kReferenced, path);
        return path;
    }
    const Record record = RecordAt(source);
    std::string name;
    NameOf(record, name);
    return folders_[record.folder] + name;
}

void NotedPaths::Grow(Part& part) {
    std::vector<Slot> old = std::move(part.slots);
    // Small parts double; large ones grow by a quarter, to waste little.
    const std::size_t grown = old.size() < kSmallestPart   ? kSmallestPart
                              : old.size() < kDoublingPart ? old.size() * 2
                                                           : old.size() + old.size() / 4;
    part.slots.assign(grown, Slot{});
    const std::size_t size = part.slots.size();
    for (const Slot& held : old) {
        if (held.record == 0) continue;
        std::size_t slot = HomeOf((held.tag_state & ~kStateMask) << kPartBits, size);
        while (part.slots[slot].record != 0) {
            if (++slot == size) slot = 0;
        }
        part.slots[slot] = held;
    }
}

}  // namespace stowfold
