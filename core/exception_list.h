#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/locale.h"

namespace stowfold {

// Told of every change of an ExceptionList, so that a view can mirror it.
// Inserting() is called before the list changes; when it raises (ListError
// "Unable to insert a line"), the list stays as it was.
class ExceptionListObserver {
  public:
    virtual ~ExceptionListObserver() = default;
    virtual void Inserting(std::size_t index, const std::string& name) = 0;
    virtual void Removed(std::size_t index) = 0;
};

// The package names that a run never moves: kept in alphabetical order
// without regard to case (the locale's comparator; a new name goes after the
// entries that compare equal to it), with a hash of the lower-cased names so
// that no membership test is linear. Names may be empty and have no length limit.
class ExceptionList {
  public:
    explicit ExceptionList(const Locale& locale);

    void SetObserver(ExceptionListObserver* observer) { observer_ = observer; }

    std::size_t size() const { return names_.size(); }
    const std::string& at(std::size_t index) const { return names_[index]; }
    const std::vector<std::string>& names() const { return names_; }

    // True when an entry is the same package name (equal after lower-casing).
    bool Contains(std::string_view name) const;
    // Same as Contains(), for a name that is already lower-cased.
    bool ContainsLowered(const std::string& lowered_name) const;
    // Inserts at the sorted place without testing for duplicates (the load).
    void Insert(const std::string& name);
    // Inserts only when no entry is the same package name; true iff inserted.
    bool InsertIfAbsent(const std::string& name);
    // Removes the first entry, in list order, that is the same package name;
    // true iff one was removed.
    bool RemoveFirst(std::string_view name);

  private:
    const Locale& locale_;
    ExceptionListObserver* observer_ = nullptr;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> lowered_counts_;
};

}  // namespace stowfold
