#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/locale.h"

namespace stowfold {

// A name with its index in the list; the name is valid while the call that
// hands it over lasts.
struct PlacedName {
    std::size_t index;
    std::string_view name;
};

// The names of one batch insertion, one after the other in one buffer, so
// that a batch of many names costs no allocation per name.
class NameBatch {
  public:
    // Room for `count` names of `bytes` bytes in all.
    void Reserve(std::size_t count, std::size_t bytes) {
        bytes_.reserve(bytes);
        ends_.reserve(count);
    }
    void Add(std::string_view name) {
        bytes_.append(name);
        ends_.push_back(bytes_.size());
    }
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // The bytes of all the names together.
    std::size_t bytes() const { return bytes_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }
    // For names read in another order than theirs: ask the processor to
    // fetch where the i-th name lies, and later the name itself, ahead of
    // the read.
    void PrefetchPlace(std::size_t i) const { __builtin_prefetch(ends_.data() + i); }
    void PrefetchName(std::size_t i) const {
        __builtin_prefetch(bytes_.data() + (i == 0 ? 0 : ends_[i - 1]));
    }

  private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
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
// entries that compare equal to it). Each entry is one record in an arena,
// its name and a sort key of it (the locale's byte-weight key while every
// entry has one, else its full key), so that a comparison is one of bytes
// and the list holds no object per entry that must be freed. Sorted blocks
// of record positions keep the order: an insertion costs O(log n)
// comparisons and finds its index on the way, and a large batch is merged in
// one walk. Records are appended, so of entries that compare equal the one
// at a later position arrived later, which orders them. A hash table of the
// records by their lowered names makes a membership test one lookup. Names
// may be empty and have no length limit.
class ExceptionList {
  public:
    explicit ExceptionList(const Locale& locale);
    ~ExceptionList();
    ExceptionList(const ExceptionList&) = delete;
    ExceptionList& operator=(const ExceptionList&) = delete;

    void SetObserver(ExceptionListObserver* observer) { observer_ = observer; }

    std::size_t size() const;
    // The entry at `index`, in O(log n); valid until the list changes.
    std::string_view at(std::size_t index) const;
    // Every entry in list order.
    std::vector<std::string> names() const;
    // Calls `visit` with every entry in list order; the names are valid
    // until the list changes.
    void ForEachName(const std::function<void(std::string_view)>& visit) const;
    // Every entry in list order, each after `separator` but the first.
    std::string Joined(char separator) const;

    // True when an entry is the same package name (equal after lower-casing).
    bool Contains(std::string_view name) const;
    // Same as Contains(), for a name that is already lower-cased.
    bool ContainsLowered(std::string_view lowered_name) const;
    // Inserts at the sorted place without testing for duplicates (the load).
    void Insert(const std::string& name);
    // Inserts every name as Insert() would, one after the other in the given
    // order, without testing for duplicates, and tells the observer once.
    void InsertAll(const NameBatch& names);
    void InsertAll(const std::vector<std::string>& names);
    // The same for names that are lower-cased already by the list's locale,
    // which the list then need not lower to find them.
    void InsertAllLowered(const NameBatch& names);
    // Inserts only when no entry is the same package name; true iff inserted.
    bool InsertIfAbsent(const std::string& name);
    // Removes the first entry, in list order, that is the same package name;
    // true iff one was removed.
    bool RemoveFirst(std::string_view name);

  private:
    // An entry: the position of its record in the arena.
    using Record = std::uint64_t;
    class Records;
    class Tree;
    class LoweredIndex;

    // Puts a record that is in the tree in the lowered index.
    void AddToIndex(Record record);
    // The key of `name` in `key`, of the kind the list holds; when the name
    // needs the locale's full keys, the list changes to them first.
    void KeyOf(std::string_view name, std::string& key);
    // The keys of the batch's names, in their order, of the kind the list
    // holds.
    NameBatch KeysOf(const NameBatch& names);
    void InsertBatch(const NameBatch& names, bool lowered);
    // Records every entry again with the locale's full key, in list order.
    void UseFullKeys();

    const Locale& locale_;
    ExceptionListObserver* observer_ = nullptr;
    // The records of the entries and of removed ones, which stay unused.
    std::unique_ptr<Records> records_;
    std::unique_ptr<Tree> tree_;
    std::unique_ptr<LoweredIndex> lowered_;
    // While every entry has one, the keys are the locale's byte-weight keys,
    // which cost far less than its full ones.
    bool byte_weight_keys_ = true;
    // Reused for each name: its key and its lowered form.
    std::string key_;
    std::string lowered_name_;
};

}  // namespace stowfold
