#include "core/noted_paths.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/errors.h"

namespace stowfold {

namespace {

// Slots in a part when its first path is noted: 32 KiB for all parts, and
// a run of thousands of moves spared the first growths.
constexpr std::size_t kSmallestPart = 64;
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

// The last bytes of `bytes`, up to eight, as one word, without a call for
// a copy of a varying size.
std::uint64_t LastWord(std::string_view bytes) {
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    if (size >= 8) {
        std::uint64_t word;
        std::memcpy(&word, data + size - 8, 8);
        return word;
    }
    if (size >= 4) {
        std::uint32_t first;
        std::uint32_t last;
        std::memcpy(&first, data, 4);
        std::memcpy(&last, data + size - 4, 4);
        return static_cast<std::uint64_t>(last) << 32 | first;
    }
    if (size == 0) return 0;
    const auto byte = [&](std::size_t at) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(data[at]));
    };
    return byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16;
}

// The bytes hashed eight at a time from `seed`, the last ones as one word
// that may take some of them again; each step multiplies the whole state,
// so which texts collide depends on the seed.
std::uint64_t HashOf(std::string_view bytes, std::uint64_t seed) {
    std::uint64_t hash = seed ^ bytes.size();
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
        hash ^= hash >> 32;
    }
    return Mix(hash ^ LastWord(bytes) ^ 0x9E3779B97F4A7C15ULL);
}

// Where the last name of `path` starts: past its last `separator`, found
// eight bytes at a time from the end.
std::size_t NameStart(std::string_view path, char separator) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t spread = 0x0101010101010101ULL * static_cast<unsigned char>(separator);
    std::size_t end = path.size();
    for (; end >= 8; end -= 8) {
        std::uint64_t word;
        std::memcpy(&word, path.data() + end - 8, 8);
        const std::uint64_t diff = word ^ spread;
        // The high bit of each byte that is the separator, and of no other:
        // no carry crosses from one byte to the next.
        const std::uint64_t found = ~(((diff & kLow7) + kLow7) | diff | kLow7);
        if (found == 0) continue;
        // The byte last in memory is the highest on a little-endian host,
        // the lowest on a big-endian one.
        const int last = std::endian::native == std::endian::little ? 63 - std::countl_zero(found)
                                                                    : 63 - std::countr_zero(found);
        return end - 8 + static_cast<std::size_t>(last) / 8 + 1;
    }
    while (end > 0 && path[end - 1] != separator) --end;
    return end;
}

// A folder's place among the recent ones: its size and its last bytes,
// which tell a run's few folders apart.
std::size_t RecentFolderPlace(std::string_view folder, unsigned bits) {
    const std::uint64_t mixed = (LastWord(folder) ^ folder.size()) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(mixed >> (64 - bits));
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

// Kept small, to be inlined: most paths are in the folder of the key's last.
inline std::uint32_t NotedPaths::FolderOf(std::string_view folder, std::uint32_t guess) {
    if (guess < folders_.size() && folders_[guess] == folder) return guess;
    return OtherFolderOf(folder);
}

std::uint32_t NotedPaths::OtherFolderOf(std::string_view folder) {
    std::uint32_t& recent = recent_folders_[RecentFolderPlace(folder, kRecentFolderBits)];
    if (recent < folders_.size() && folders_[recent] == folder) return recent;
    std::string spelt(folder);
    const auto known = folder_numbers_.find(spelt);
    if (known != folder_numbers_.end()) return recent = known->second;
    const auto number = static_cast<std::uint32_t>(folders_.size());
    const std::string lowered = locale_.Lower(folder);
    const auto lowered_number = static_cast<std::uint32_t>(lowered_folder_numbers_.size());
    lowered_folder_of_.push_back(
        lowered_folder_numbers_.emplace(lowered, lowered_number).first->second);
    folder_numbers_.emplace(spelt, number);
    folders_.push_back(std::move(spelt));
    return recent = number;
}

void NotedPaths::KeyOf(std::string_view path, Key& key) {
    const std::size_t name_at = NameStart(path, separator_);
    key.folder_ = FolderOf(path.substr(0, name_at), key.folder_);
    key.folder_size_ = name_at;
    const std::size_t name_size = path.size() - name_at;
    // A run's names are mostly of one size: the buffers are seldom resized.
    key.name_.resize(name_size);
    key.lowered_.resize(name_size);
    std::memcpy(key.name_.data(), path.data() + name_at, name_size);
    std::memcpy(key.lowered_.data(), path.data() + name_at, name_size);
    locale_.LowerInPlace(key.lowered_);
    const std::uint64_t hash = HashOf(key.lowered_, seed_ + lowered_folder_of_[key.folder_]);
    key.tag_ = static_cast<std::uint32_t>(hash >> 32) & ~kStateMask;
    key.part_version_ = 0;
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
    if (key.part_version_ == part.version) return part.slots[key.slot_];
    const std::size_t size = part.slots.size();
    std::size_t slot = HomeOf(key.tag_ << kPartBits, size);
    // A part is never full, so every probe run ends at an empty slot.
    for (;;) {
        const Slot& held = part.slots[slot];
        if (held.record == 0) break;
        if ((held.tag_state & ~kStateMask) == key.tag_ && RecordIs(held.record, key)) break;
        if (++slot == size) slot = 0;
    }
    key.slot_ = slot;
    key.part_version_ = part.version;
    return part.slots[slot];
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
        // Only this key's probe is known to end where it did.
        key.part_version_ = ++part.version;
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
    ++part.version;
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
