#include "core/exception_list.h"

#include <algorithm>
#include <cstring>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace stowfold {

namespace {

constexpr std::size_t kInitialSlots = 64;

std::uint64_t HashOf(std::string_view lowered) {
    return std::hash<std::string_view>{}(lowered);
}

// The first eight bytes of a key as a number that orders as they do, the
// missing ones as zero bytes: keys with smaller prefixes are smaller.
std::uint64_t PrefixOf(std::string_view key) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto byte = i < key.size() ? static_cast<unsigned char>(key[i]) : 0u;
        prefix = (prefix << 8) | byte;
    }
    return prefix;
}

// Byte texts one after the other in one string, each after a header of
// `Header` words (64-bit) whose first is its length. A text's position
// never changes, and the last texts may be dropped again.
template <std::size_t Header>
class TextArena {
  public:
    using Words = std::uint64_t[Header];

    std::uint64_t Append(const Words& header, std::string_view text) {
        const std::uint64_t at = bytes_.size();
        bytes_.append(reinterpret_cast<const char*>(header), sizeof(Words));
        bytes_.append(text);
        return at;
    }
    // Appends `text` to the text at the end.
    void Extend(std::string_view text) { bytes_.append(text); }
    void DropFrom(std::uint64_t end) { bytes_.resize(end); }
    std::uint64_t end() const { return bytes_.size(); }

    std::uint64_t Word(std::uint64_t at, std::size_t i) const {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes_.data() + at + i * sizeof word, sizeof word);
        return word;
    }
    // `size` bytes from `offset` within the text at `at`.
    std::string_view Bytes(std::uint64_t at, std::uint64_t offset, std::uint64_t size) const {
        return std::string_view(bytes_.data() + at + sizeof(Words) + offset, size);
    }
    std::string_view Text(std::uint64_t at) const { return Bytes(at, 0, Word(at, 0)); }

  private:
    std::string bytes_;
};

}  // namespace

// The records of the entries: each its name and then the locale's sort key
// of the name, after their lengths. Records are only appended (or the last
// ones dropped again), so a later record arrived later.
class ExceptionList::Records {
  public:
    Record Append(std::string_view name, std::string_view key) {
        const Record record = arena_.Append({name.size() + key.size(), name.size()}, name);
        arena_.Extend(key);
        return record;
    }
    void DropFrom(std::uint64_t end) { arena_.DropFrom(end); }
    std::uint64_t end() const { return arena_.end(); }

    std::string_view Name(Record record) const {
        return arena_.Bytes(record, 0, arena_.Word(record, 1));
    }
    std::string_view Key(Record record) const {
        const std::uint64_t name_size = arena_.Word(record, 1);
        return arena_.Bytes(record, name_size, arena_.Word(record, 0) - name_size);
    }

  private:
    TextArena<2> arena_;
};

struct ExceptionList::Tree {
    // The locale's order, then arrival: no two entries are equal.
    struct Order {
        const Records* records;
        bool operator()(Record a, Record b) const {
            const int order = records->Key(a).compare(records->Key(b));
            return order != 0 ? order < 0 : a < b;
        }
    };
    using Set = __gnu_pbds::tree<Record, __gnu_pbds::null_type, Order, __gnu_pbds::rb_tree_tag,
                                 __gnu_pbds::tree_order_statistics_node_update>;

    explicit Tree(const Records& records) : entries(Order{&records}) {}

    Set entries;
};

// The records by the hash of their lowered names: the lowered names in an
// arena of their own, each beside its record, and a table with linear
// probing of 8-byte slots, so that a lookup reads a few adjacent slots and
// then one small text; the case variants of a name lie in one probe run. A
// slot keeps a tag of the hash beside the text's position, so a text is read
// only when the tags match.
class ExceptionList::LoweredIndex {
  public:
    LoweredIndex() : slots_(kInitialSlots, 0) {}

    // Room for `count` more records without growing.
    void Reserve(std::size_t count) {
        while ((count_ + count) * 2 > slots_.size()) Grow();
    }

    void Add(Record record, std::string_view lowered) {
        Reserve(1);
        const std::uint64_t hash = HashOf(lowered);
        Place(slots_, SlotOf(texts_.Append({lowered.size(), record}, lowered), hash), hash);
        ++count_;
    }

    bool Contains(std::string_view lowered) const {
        bool found = false;
        ForEach(lowered, [&found](Record) {
            found = true;
            return false;
        });
        return found;
    }

    // Calls `visit` with each record of that lowered name while it returns true.
    template <typename Visit>
    void ForEach(std::string_view lowered, Visit visit) const {
        const std::uint64_t hash = HashOf(lowered);
        const std::uint64_t tag = TagOf(hash);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
            if ((slots_[i] & kTagMask) != tag) continue;
            const std::uint64_t at = TextOf(slots_[i]);
            if (texts_.Text(at) == lowered && !visit(texts_.Word(at, 1))) return;
        }
    }

    // Removes the slot of `record`, one of those of `lowered`.
    void Remove(Record record, std::string_view lowered) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t hole = HashOf(lowered) & mask;
        while (texts_.Word(TextOf(slots_[hole]), 1) != record) hole = (hole + 1) & mask;
        // The rest of the run moves back over the hole wherever that keeps
        // each slot reachable from its home, so no removal mark is needed.
        // The text stays in the arena, unused.
        for (std::size_t i = (hole + 1) & mask; slots_[i] != 0; i = (i + 1) & mask) {
            const std::size_t home = HashOf(texts_.Text(TextOf(slots_[i]))) & mask;
            const bool home_after_hole =
                hole <= i ? hole < home && home <= i : hole < home || home <= i;
            if (!home_after_hole) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = 0;
        --count_;
    }

  private:
    // (text position + 1) << kTagBits | tag of the hash; 0: an empty slot.
    using Slot = std::uint64_t;
    static constexpr int kTagBits = 20;
    static constexpr std::uint64_t kTagMask = (std::uint64_t{1} << kTagBits) - 1;

    static std::uint64_t TagOf(std::uint64_t hash) { return hash >> (64 - kTagBits); }
    static Slot SlotOf(std::uint64_t at, std::uint64_t hash) {
        return ((at + 1) << kTagBits) | TagOf(hash);
    }
    static std::uint64_t TextOf(Slot slot) { return (slot >> kTagBits) - 1; }

    static void Place(std::vector<Slot>& slots, Slot slot, std::uint64_t hash) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = hash & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = slot;
    }

    // At most half full keeps the probe runs short. Slots keep only a tag
    // of the hash, so each text is hashed again.
    void Grow() {
        std::vector<Slot> grown(slots_.size() * 2, 0);
        for (const Slot slot : slots_) {
            if (slot != 0) Place(grown, slot, HashOf(texts_.Text(TextOf(slot))));
        }
        slots_.swap(grown);
    }

    // Each lowered name after its length and its record.
    TextArena<2> texts_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

ExceptionList::ExceptionList(const Locale& locale)
    : locale_(locale),
      records_(std::make_unique<Records>()),
      tree_(std::make_unique<Tree>(*records_)),
      lowered_(std::make_unique<LoweredIndex>()) {}

ExceptionList::~ExceptionList() = default;

std::size_t ExceptionList::size() const { return tree_->entries.size(); }

std::string_view ExceptionList::at(std::size_t index) const {
    return records_->Name(*tree_->entries.find_by_order(index));
}

std::vector<std::string> ExceptionList::names() const {
    std::vector<std::string> names;
    names.reserve(size());
    ForEachName([&names](std::string_view name) { names.emplace_back(name); });
    return names;
}

void ExceptionList::ForEachName(const std::function<void(std::string_view)>& visit) const {
    for (const Record record : tree_->entries) visit(records_->Name(record));
}

bool ExceptionList::Contains(std::string_view name) const {
    return ContainsLowered(locale_.Lower(name));
}

bool ExceptionList::ContainsLowered(std::string_view lowered_name) const {
    return lowered_->Contains(lowered_name);
}

void ExceptionList::Add(Record record) {
    tree_->entries.insert(record);
    lowered_->Add(record, locale_.Lower(records_->Name(record)));
}

void ExceptionList::Insert(const std::string& name) {
    const Record record = records_->Append(name, locale_.SortKey(name));
    // It arrives last, so it goes after the entries equal to it.
    const std::size_t index = tree_->entries.order_of_key(record);
    if (observer_ != nullptr) {
        try {
            observer_->Inserting(index, name);
        } catch (...) {
            records_->DropFrom(record);
            throw;
        }
    }
    Add(record);
}

void ExceptionList::InsertAll(std::vector<std::string> names) {
    if (names.empty()) return;
    // The batch is sorted first, each name with its key's first bytes, which
    // decide most comparisons; arrival tells equal names apart, so the list's
    // order sorts the batch as one-by-one insertions would place it.
    struct Arrival {
        std::uint64_t prefix;
        std::size_t name;
        std::string key;
    };
    std::vector<Arrival> batch;
    batch.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string key = locale_.SortKey(names[i]);
        batch.push_back({PrefixOf(key), i, std::move(key)});
    }
    std::sort(batch.begin(), batch.end(), [](const Arrival& a, const Arrival& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    // Recorded in the list's order, the batch keeps its arrival order among
    // equal names, and the insertions below read the arena from start to end.
    const std::uint64_t held_end = records_->end();
    std::vector<Record> sorted;
    sorted.reserve(batch.size());
    for (Arrival& arrival : batch) {
        sorted.push_back(records_->Append(names[arrival.name], arrival.key));
        std::string().swap(arrival.key);
    }
    batch.clear();
    names.clear();
    if (observer_ != nullptr) {
        // The batch's k-th entry lands k places after the entries already
        // there that are before it, counted in one walk beside the batch (a
        // save walks the list anyway).
        const Tree::Order order{records_.get()};
        std::vector<PlacedName> placed;
        placed.reserve(sorted.size());
        auto held = tree_->entries.begin();
        std::size_t held_before = 0;
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            for (; held != tree_->entries.end() && order(*held, sorted[k]); ++held) {
                ++held_before;
            }
            placed.push_back({held_before + k, std::string(records_->Name(sorted[k]))});
        }
        try {
            observer_->InsertingAll(placed);
        } catch (...) {
            records_->DropFrom(held_end);
            throw;
        }
    }
    lowered_->Reserve(sorted.size());
    for (const Record record : sorted) Add(record);
}

bool ExceptionList::InsertIfAbsent(const std::string& name) {
    if (Contains(name)) return false;
    Insert(name);
    return true;
}

bool ExceptionList::RemoveFirst(std::string_view name) {
    // Of the case variants, the one that comes first in the list.
    const std::string lowered = locale_.Lower(name);
    bool found = false;
    Record first = 0;
    std::size_t first_index = 0;
    lowered_->ForEach(lowered, [&](Record variant) {
        const std::size_t index = tree_->entries.order_of_key(variant);
        if (!found || index < first_index) {
            found = true;
            first = variant;
            first_index = index;
        }
        return true;
    });
    if (!found) return false;
    lowered_->Remove(first, lowered);
    tree_->entries.erase(first);
    if (observer_ != nullptr) observer_->Removed(first_index);
    return true;
}

}  // namespace stowfold
