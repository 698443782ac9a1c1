#include "core/exception_list.h"

#include <algorithm>
#include <iterator>

namespace stowfold {

ExceptionList::ExceptionList(const Locale& locale) : locale_(locale) {}

bool ExceptionList::Contains(std::string_view name) const {
    return ContainsLowered(locale_.Lower(name));
}

bool ExceptionList::ContainsLowered(const std::string& lowered_name) const {
    return lowered_counts_.find(lowered_name) != lowered_counts_.end();
}

void ExceptionList::Insert(const std::string& name) {
    // After every entry that compares equal, so equal names keep their order.
    const auto place = std::upper_bound(
        names_.begin(), names_.end(), name,
        [this](const std::string& a, const std::string& b) { return locale_.Compare(a, b) < 0; });
    const auto index = static_cast<std::size_t>(std::distance(names_.begin(), place));
    std::string lowered = locale_.Lower(name);
    if (observer_ != nullptr) observer_->Inserting(index, name);
    names_.insert(place, name);
    ++lowered_counts_[std::move(lowered)];
}

bool ExceptionList::InsertIfAbsent(const std::string& name) {
    if (Contains(name)) return false;
    Insert(name);
    return true;
}

bool ExceptionList::RemoveFirst(std::string_view name) {
    const std::string lowered = locale_.Lower(name);
    const auto counted = lowered_counts_.find(lowered);
    if (counted == lowered_counts_.end()) return false;
    const auto entry = std::find_if(names_.begin(), names_.end(), [&](const std::string& held) {
        return held.size() == lowered.size() && locale_.Lower(held) == lowered;
    });
    const auto index = static_cast<std::size_t>(std::distance(names_.begin(), entry));
    names_.erase(entry);
    if (--counted->second == 0) lowered_counts_.erase(counted);
    if (observer_ != nullptr) observer_->Removed(index);
    return true;
}

}  // namespace stowfold
