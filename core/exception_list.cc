#include "core/exception_list.h"

#include <algorithm>
#include <cstring>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>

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

}  // namespace

// One arena of records, each its name's length and its key's, then the
// lowered name, the name and the key. Records are only appended (or the
// last ones dropped again), so a record's position never changes and a
// later one arrived later.
class ExceptionList::Records {
  public:
    Record Append(std::string_view name, const Locale& locale) {
        const Record record = arena_.size();
        const std::string key = locale.SortKey(name);
        std::string lowered(name);
        locale.LowerInPlace(lowered);
        const std::uint64_t sizes[2] = {name.size(), key.size()};
        arena_.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
        arena_.append(lowered);
        arena_.append(name);
        arena_.append(key);
        return record;
    }

    // Drops the records from `end` on.
    void DropFrom(std::uint64_t end) { arena_.resize(end); }
    std::uint64_t end() const { return arena_.size(); }

    std::string_view Lowered(Record record) const {
        return std::string_view(arena_.data() + record + kHeader, NameSize(record));
    }
    std::string_view Name(Record record) const {
        const std::uint64_t size = NameSize(record);
        return std::string_view(arena_.data() + record + kHeader + size, size);
    }
    std::string_view Key(Record record) const {
        std::uint64_t sizes[2];
        std::memcpy(sizes, arena_.data() + record, sizeof sizes);
        return std::string_view(arena_.data() + record + kHeader + 2 * sizes[0], sizes[1]);
    }

  private:
    static constexpr std::size_t kHeader = 2 * sizeof(std::uint64_t);

    std::uint64_t NameSize(Record record) const {
        std::uint64_t size = 0;
        std::memcpy(&size, arena_.data() + record, sizeof size);
        return size;
    }

    std::string arena_;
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

// The records by the hash of their lowered names, in one table with linear
// probing, so that a lookup reads a few adjacent slots and then the record
// itself; the case variants of a name lie in one probe run. A slot keeps the
// hash beside the record, so a name is read only when the hashes match.
class ExceptionList::LoweredIndex {
  public:
    explicit LoweredIndex(const Records& records) : records_(records), slots_(kInitialSlots) {}

    // Room for `count` more records without growing.
    void Reserve(std::size_t count) {
        while ((count_ + count) * 2 > slots_.size()) Grow();
    }

    void Add(Record record) {
        Reserve(1);
        Place(slots_, Slot{HashOf(records_.Lowered(record)), record + 1});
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
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].record_after != 0; i = (i + 1) & mask) {
            const Record record = slots_[i].record_after - 1;
            if (slots_[i].hash == hash && records_.Lowered(record) == lowered && !visit(record)) {
                return;
            }
        }
    }

    void Remove(Record record) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t hole = HashOf(records_.Lowered(record)) & mask;
        while (slots_[hole].record_after != record + 1) hole = (hole + 1) & mask;
        // The rest of the run moves back over the hole wherever that keeps
        // each slot reachable from its home, so no removal mark is needed.
        for (std::size_t i = (hole + 1) & mask; slots_[i].record_after != 0; i = (i + 1) & mask) {
            const std::size_t home = slots_[i].hash & mask;
            const bool home_after_hole =
                hole <= i ? hole < home && home <= i : hole < home || home <= i;
            if (!home_after_hole) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Slot{};
        --count_;
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        Record record_after = 0;  // the record + 1; 0: an empty slot
    };

    static void Place(std::vector<Slot>& slots, Slot slot) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots[i].record_after != 0) i = (i + 1) & mask;
        slots[i] = slot;
    }

    // At most half full keeps the probe runs short.
    void Grow() {
        std::vector<Slot> grown(slots_.size() * 2);
        for (const Slot& slot : slots_) {
            if (slot.record_after != 0) Place(grown, slot);
        }
        slots_.swap(grown);
    }

    const Records& records_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

ExceptionList::ExceptionList(const Locale& locale)
    : locale_(locale),
      records_(std::make_unique<Records>()),
      tree_(std::make_unique<Tree>(*records_)),
      lowered_(std::make_unique<LoweredIndex>(*records_)) {}

ExceptionList::~ExceptionList() = default;

std::size_t ExceptionList::size() const { return tree_->entries.size(); }

std::string_view ExceptionList::at(std::size_t index) const {
    return records_->Name(*tree_->entries.find_by_order(index));
}

std::vector<std::string> ExceptionList::names() const {
    std::vector<std::string> names;
    names.reserve(size());
    for (const Record record : tree_->entries) names.emplace_back(records_->Name(record));
    return names;
}

bool ExceptionList::Contains(std::string_view name) const {
    return ContainsLowered(locale_.Lower(name));
}

bool ExceptionList::ContainsLowered(std::string_view lowered_name) const {
    return lowered_->Contains(lowered_name);
}

ExceptionList::Record ExceptionList::Append(std::string_view name) {
    return records_->Append(name, locale_);
}

void ExceptionList::Add(Record record) {
    tree_->entries.insert(record);
    lowered_->Add(record);
}

void ExceptionList::Insert(const std::string& name) {
    const Record record = Append(name);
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
    const std::uint64_t held_end = records_->end();
    // Each new record with its key's first bytes, which decide most
    // comparisons of the sort without a look at the arena.
    struct Arrival {
        std::uint64_t prefix;
        Record record;
    };
    std::vector<Arrival> batch;
    batch.reserve(names.size());
    for (const std::string& name : names) {
        const Record record = Append(name);
        batch.push_back({PrefixOf(records_->Key(record)), record});
    }
    names.clear();
    // Arrival tells equal names apart, so the list's order sorts the batch
    // as one-by-one insertions would place it; the batch's k-th entry then
    // lands k places after the entries already there that are before it,
    // counted in one walk beside the batch (a save walks the list anyway).
    const Tree::Order order{records_.get()};
    std::sort(batch.begin(), batch.end(), [&order](const Arrival& a, const Arrival& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : order(a.record, b.record);
    });
    if (observer_ != nullptr) {
        std::vector<PlacedName> placed;
        placed.reserve(batch.size());
        auto held = tree_->entries.begin();
        std::size_t held_before = 0;
        for (std::size_t k = 0; k < batch.size(); ++k) {
            for (; held != tree_->entries.end() && order(*held, batch[k].record); ++held) {
                ++held_before;
            }
            placed.push_back({held_before + k, std::string(records_->Name(batch[k].record))});
        }
        try {
            observer_->InsertingAll(placed);
        } catch (...) {
            records_->DropFrom(held_end);
            throw;
        }
    }
    // In the list's order, each insertion walks the part of the tree the
    // last one left in the cache.
    lowered_->Reserve(batch.size());
    for (const Arrival& arrival : batch) Add(arrival.record);
}

bool ExceptionList::InsertIfAbsent(const std::string& name) {
    if (Contains(name)) return false;
    Insert(name);
    return true;
}

bool ExceptionList::RemoveFirst(std::string_view name) {
    // Of the case variants, the one that comes first in the list.
    bool found = false;
    Record first = 0;
    std::size_t first_index = 0;
    lowered_->ForEach(locale_.Lower(name), [&](Record variant) {
        const std::size_t index = tree_->entries.order_of_key(variant);
        if (!found || index < first_index) {
            found = true;
            first = variant;
            first_index = index;
        }
        return true;
    });
    if (!found) return false;
    lowered_->Remove(first);
    tree_->entries.erase(first);
    if (observer_ != nullptr) observer_->Removed(first_index);
    return true;
}

}  // namespace stowfold
