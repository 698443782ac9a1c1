#include "core/exception_list.h"

#include <algorithm>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>

namespace stowfold {

namespace {

constexpr std::size_t kInitialSlots = 64;

std::uint64_t HashOf(std::string_view lowered) {
    return std::hash<std::string_view>{}(lowered);
}

}  // namespace

struct ExceptionList::Tree {
    // The locale's order, then arrival: no two entries are equal.
    struct Order {
        bool operator()(const Entry& a, const Entry& b) const {
            const int order = a.sort_key.compare(b.sort_key);
            return order != 0 ? order < 0 : a.arrival < b.arrival;
        }
    };
    using Set = __gnu_pbds::tree<Entry, __gnu_pbds::null_type, Order, __gnu_pbds::rb_tree_tag,
                                 __gnu_pbds::tree_order_statistics_node_update>;

    Set entries;
};

// The entries by the hash of their lowered names, in one table with linear
// probing, so that a lookup reads a few adjacent slots rather than chasing
// nodes; the case variants of a name lie in one probe run. A slot keeps the
// hash beside the entry, so a name is read only when the hashes match.
class ExceptionList::LoweredIndex {
  public:
    LoweredIndex() : slots_(kInitialSlots) {}

    void Add(const Entry* entry) {
        // At most half full keeps the probe runs short.
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Place(slots_, Slot{HashOf(entry->lowered), entry});
        ++count_;
    }

    bool Contains(std::string_view lowered) const {
        bool found = false;
        ForEach(lowered, [&found](const Entry*) {
            found = true;
            return false;
        });
        return found;
    }

    // Calls `visit` with each entry of that lowered name while it returns true.
    template <typename Visit>
    void ForEach(std::string_view lowered, Visit visit) const {
        const std::uint64_t hash = HashOf(lowered);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].entry != nullptr; i = (i + 1) & mask) {
            if (slots_[i].hash == hash && slots_[i].entry->lowered == lowered &&
                !visit(slots_[i].entry)) {
                return;
            }
        }
    }

    void Remove(const Entry* entry) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t hole = HashOf(entry->lowered) & mask;
        while (slots_[hole].entry != entry) hole = (hole + 1) & mask;
        // The rest of the run moves back over the hole wherever that keeps
        // each slot reachable from its home, so no removal mark is needed.
        for (std::size_t i = (hole + 1) & mask; slots_[i].entry != nullptr; i = (i + 1) & mask) {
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
        const Entry* entry = nullptr;  // none: an empty slot
    };

    static void Place(std::vector<Slot>& slots, Slot slot) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots[i].entry != nullptr) i = (i + 1) & mask;
        slots[i] = slot;
    }

    void Grow() {
        std::vector<Slot> grown(slots_.size() * 2);
        for (const Slot& slot : slots_) {
            if (slot.entry != nullptr) Place(grown, slot);
        }
        slots_.swap(grown);
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

ExceptionList::ExceptionList(const Locale& locale)
    : locale_(locale),
      tree_(std::make_unique<Tree>()),
      lowered_(std::make_unique<LoweredIndex>()) {}

ExceptionList::~ExceptionList() = default;

std::size_t ExceptionList::size() const { return tree_->entries.size(); }

const std::string& ExceptionList::at(std::size_t index) const {
    return tree_->entries.find_by_order(index)->name;
}

std::vector<std::string> ExceptionList::names() const {
    std::vector<std::string> names;
    names.reserve(size());
    for (const Entry& entry : tree_->entries) names.push_back(entry.name);
    return names;
}

bool ExceptionList::Contains(std::string_view name) const {
    return ContainsLowered(locale_.Lower(name));
}

bool ExceptionList::ContainsLowered(const std::string& lowered_name) const {
    return lowered_->Contains(lowered_name);
}

ExceptionList::Entry ExceptionList::NewEntry(std::string name) {
    std::string sort_key = locale_.SortKey(name);
    std::string lowered = locale_.Lower(name);
    return Entry{std::move(name), std::move(sort_key), next_arrival_++, std::move(lowered)};
}

void ExceptionList::Add(Entry entry) {
    const auto inserted = tree_->entries.insert(std::move(entry)).first;
    lowered_->Add(&*inserted);
}

void ExceptionList::Insert(const std::string& name) {
    Entry entry = NewEntry(name);
    // It arrives last, so it goes after the entries equal to it.
    const std::size_t index = tree_->entries.order_of_key(entry);
    if (observer_ != nullptr) observer_->Inserting(index, name);
    Add(std::move(entry));
}

void ExceptionList::InsertAll(std::vector<std::string> names) {
    if (names.empty()) return;
    std::vector<Entry> batch;
    batch.reserve(names.size());
    for (std::string& name : names) batch.push_back(NewEntry(std::move(name)));
    // Arrival tells equal names apart, so the list's order sorts the batch
    // as one-by-one insertions would place it; the batch's k-th entry then
    // lands k places after the entries already there that are before it,
    // counted in one walk beside the batch (a save walks the list anyway).
    std::sort(batch.begin(), batch.end(), Tree::Order{});
    std::vector<PlacedName> placed;
    placed.reserve(batch.size());
    auto held = tree_->entries.begin();
    std::size_t held_before = 0;
    for (std::size_t k = 0; k < batch.size(); ++k) {
        for (; held != tree_->entries.end() && Tree::Order{}(*held, batch[k]); ++held) {
            ++held_before;
        }
        placed.push_back({held_before + k, batch[k].name});
    }
    if (observer_ != nullptr) observer_->InsertingAll(placed);
    // In the list's order, each insertion walks the part of the tree the
    // last one left in the cache.
    for (Entry& entry : batch) Add(std::move(entry));
}

bool ExceptionList::InsertIfAbsent(const std::string& name) {
    if (Contains(name)) return false;
    Insert(name);
    return true;
}

bool ExceptionList::RemoveFirst(std::string_view name) {
    // Of the case variants, the one that comes first in the list.
    const Entry* first = nullptr;
    std::size_t first_index = 0;
    lowered_->ForEach(locale_.Lower(name), [&](const Entry* variant) {
        const std::size_t index = tree_->entries.order_of_key(*variant);
        if (first == nullptr || index < first_index) {
            first = variant;
            first_index = index;
        }
        return true;
    });
    if (first == nullptr) return false;
    lowered_->Remove(first);
    const Entry removed = *first;
    tree_->entries.erase(removed);
    if (observer_ != nullptr) observer_->Removed(first_index);
    return true;
}

}  // namespace stowfold
