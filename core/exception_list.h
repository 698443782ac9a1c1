#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/locale.h"

namespace stowfold {

// A name with its index in the list.
struct PlacedName {
    std::size_t index;
    std::string name;
};

// Told of every change of an ExceptionList, so that a view can mirror it.
// Inserting() and InsertingAll() are called before the list changes; when
// one raises (ListError "Unable to insert a line"), the list stays as it was.
class ExceptionListObserver {
  public:
    virtual ~ExceptionListObserver() = default;
    virtual void Inserting(std::size_t index, const std::string& name) = 0;
    // A batch: each new name with its index in the list after the batch, in
    // ascending order of index.
    virtual void InsertingAll(const std::vector<PlacedName>& entries) = 0;
    virtual void Removed(std::size_t index) = 0;
};

// The package names that a run never moves: kept in alphabetical order
// without regard to case (the locale's comparator; a new name goes after the
// entries that compare equal to it). The entries are held in an
// order-statistic tree, so that an insertion costs O(log n) comparisons
// and finds its index on the way; each entry keeps the locale's sort key of
// its name, so that a comparison is one of bytes. A hash of the lower-cased
// names makes a membership test one lookup. Names may be empty and have no
// length limit.
class ExceptionList {
  public:
    explicit ExceptionList(const Locale& locale);
    ~ExceptionList();
    ExceptionList(const ExceptionList&) = delete;
    ExceptionList& operator=(const ExceptionList&) = delete;

    void SetObserver(ExceptionListObserver* observer) { observer_ = observer; }

    std::size_t size() const;
    // The entry at `index`, in O(log n).
    const std::string& at(std::size_t index) const;
    // Every entry in list order.
    std::vector<std::string> names() const;

    // True when an entry is the same package name (equal after lower-casing).
    bool Contains(std::string_view name) const;
    // Same as Contains(), for a name that is already lower-cased.
    bool ContainsLowered(const std::string& lowered_name) const;
    // Inserts at the sorted place without testing for duplicates (the load).
    void Insert(const std::string& name);
    // Inserts every name as Insert() would, one after the other in the given
    // order, without testing for duplicates, and tells the observer once.
    void InsertAll(std::vector<std::string> names);
    // Inserts only when no entry is the same package name; true iff inserted.
    bool InsertIfAbsent(const std::string& name);
    // Removes the first entry, in list order, that is the same package name;
    // true iff one was removed.
    bool RemoveFirst(std::string_view name);

  private:
    struct Entry {
        std::string name;
        std::string sort_key;   // the locale's, of the name
        std::uint64_t arrival;  // orders entries that compare equal
        std::string lowered;    // the name lower-cased
    };
    struct Tree;
    class LoweredIndex;

    // The entry of a name arriving now, after every entry there.
    Entry NewEntry(std::string name);
    void Add(Entry entry);

    const Locale& locale_;
    ExceptionListObserver* observer_ = nullptr;
    std::unique_ptr<Tree> tree_;
    std::uint64_t next_arrival_ = 0;
    // Each entry of the tree under its lowered name; the case variants of
    // one name are all there. Entries stay where the tree put them.
    std::unique_ptr<LoweredIndex> lowered_;
};

}  // namespace stowfold
