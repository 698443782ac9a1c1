#include "core/exception_list.h"

#include <algorithm>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <limits>
#include <numeric>

namespace stowfold {

namespace {

constexpr std::uint64_t kLastArrival = std::numeric_limits<std::uint64_t>::max();

}  // namespace

struct ExceptionList::Tree {
    // The locale's order, then arrival: no two entries are equal.
    struct Order {
        const Locale* locale;
        bool operator()(const Entry& a, const Entry& b) const {
            const int order = locale->Compare(a.name, b.name);
            return order != 0 ? order < 0 : a.arrival < b.arrival;
        }
    };
    using Set = __gnu_pbds::tree<Entry, __gnu_pbds::null_type, Order, __gnu_pbds::rb_tree_tag,
                                 __gnu_pbds::tree_order_statistics_node_update>;

    explicit Tree(const Locale& locale) : entries(Order{&locale}) {}

    Set entries;
};

ExceptionList::ExceptionList(const Locale& locale)
    : locale_(locale), tree_(std::make_unique<Tree>(locale)) {}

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
    return lowered_.find(lowered_name) != lowered_.end();
}

std::size_t ExceptionList::PlaceOf(const std::string& name) const {
    return tree_->entries.order_of_key(Entry{name, kLastArrival});
}

void ExceptionList::Add(Entry entry, std::string lowered) {
    const auto inserted = tree_->entries.insert(std::move(entry)).first;
    lowered_.emplace(std::move(lowered), &*inserted);
}

void ExceptionList::Insert(const std::string& name) {
    const std::size_t index = PlaceOf(name);
    std::string lowered = locale_.Lower(name);
    if (observer_ != nullptr) observer_->Inserting(index, name);
    Add(NewEntry(name), std::move(lowered));
}

void ExceptionList::InsertAll(std::vector<std::string> names) {
    if (names.empty()) return;
    // In the list's order, arrival order kept among equals, the batch's
    // k-th entry lands k places after the entries already there that are
    // not after it.
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return locale_.Compare(names[a], names[b]) < 0;
    });
    std::vector<PlacedName> placed;
    placed.reserve(names.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        placed.push_back({PlaceOf(names[order[k]]) + k, names[order[k]]});
    }
    if (observer_ != nullptr) observer_->InsertingAll(placed);
    for (std::string& name : names) {
        std::string lowered = locale_.Lower(name);
        Add(NewEntry(std::move(name)), std::move(lowered));
    }
}

bool ExceptionList::InsertIfAbsent(const std::string& name) {
    if (Contains(name)) return false;
    Insert(name);
    return true;
}

bool ExceptionList::RemoveFirst(std::string_view name) {
    const auto [first_variant, end] = lowered_.equal_range(locale_.Lower(name));
    if (first_variant == end) return false;
    // Of the case variants, the one that comes first in the list.
    auto first = first_variant;
    std::size_t first_index = tree_->entries.order_of_key(*first->second);
    for (auto variant = std::next(first_variant); variant != end; ++variant) {
        const std::size_t index = tree_->entries.order_of_key(*variant->second);
        if (index < first_index) {
            first = variant;
            first_index = index;
        }
    }
    const Entry removed = *first->second;
    lowered_.erase(first);
    tree_->entries.erase(removed);
    if (observer_ != nullptr) observer_->Removed(first_index);
    return true;
}

}  // namespace stowfold
