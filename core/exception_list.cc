#include "core/exception_list.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/radix_sort.h"
#include "core/shared_prefix.h"
#include "core/text_hash.h"

namespace stowfold {

namespace {

// A batch at least this share of the list's size is merged with it.
constexpr std::size_t kMergedBatchShare = 8;

// The first eight bytes of a key as a number that orders as they do, the
// missing ones as zero bytes: keys with smaller prefixes are smaller.
std::uint64_t PrefixOf(std::string_view key) {
    if (key.size() >= sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, key.data(), sizeof word);
        return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
    }
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto byte = i < key.size() ? static_cast<unsigned char>(key[i]) : 0u;
        prefix = (prefix << 8) | byte;
    }
    return prefix;
}

// A name of a batch, by its place in the batch, and eight bytes of its key.
struct Arrival {
    std::uint64_t prefix;
    std::size_t place;
};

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
    // Room for `more` bytes beyond the end.
    void Reserve(std::uint64_t more) { bytes_.reserve(bytes_.size() + more); }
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
// ones dropped again; a batch's go in in list order), so of two records
// with equal keys the later arrived later.
class ExceptionList::Records {
  public:
    Record Append(std::string_view name, std::string_view key) {
        const Record record = arena_.Append({name.size() + key.size(), name.size()}, name);
        arena_.Extend(key);
        return record;
    }
    void DropFrom(std::uint64_t end) { arena_.DropFrom(end); }
    std::uint64_t end() const { return arena_.end(); }
    // Room for `count` more records of `name_bytes` bytes of names in all,
    // when their keys are as long as their names.
    void Reserve(std::size_t count, std::size_t name_bytes) {
        arena_.Reserve(count * 2 * sizeof(std::uint64_t) + 2 * name_bytes);
    }
    // The record after `record`, or end().
    Record Next(Record record) const {
        return record + 2 * sizeof(std::uint64_t) + arena_.Word(record, 0);
    }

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

// The entries in list order: blocks of at most kBlockMost records, found
// by binary search over the blocks' last records and then within the block,
// and a Fenwick tree of the blocks' sizes that turns a place in a block into
// an index in the list and back in O(log n). An insertion moves at most a
// block's records; a full block splits in two.
class ExceptionList::Tree {
  public:
    // The locale's order, then arrival: no two entries are equal.
    struct Order {
        const Records* records;
        bool operator()(Record a, Record b) const {
            const int order = records->Key(a).compare(records->Key(b));
            return order != 0 ? order < 0 : a < b;
        }
    };

    explicit Tree(const Records& records) : order_{&records} {}

    const Order& order() const { return order_; }
    std::size_t size() const { return size_; }

    Record At(std::size_t index) const {
        const Place place = PlaceOfIndex(index);
        return blocks_[place.block][place.offset];
    }

    // How many entries come before `record`, which may be in the list or not.
    std::size_t IndexOf(Record record) const {
        const Place place = PlaceOf(record);
        return Before(place.block) + place.offset;
    }

    void Insert(Record record) {
        if (blocks_.empty()) {
            blocks_.emplace_back(1, record);
            RebuildSizes();
            ++size_;
            return;
        }
        Place place = PlaceOf(record);
        if (place.block == blocks_.size()) {
            place.block = blocks_.size() - 1;
            place.offset = blocks_.back().size();
        }
        std::vector<Record>& block = blocks_[place.block];
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(place.offset), record);
        ++size_;
        if (block.size() <= kBlockMost) {
            AddToSize(place.block, 1);
            return;
        }
        const auto half = block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2);
        std::vector<Record> upper(half, block.end());
        block.erase(half, block.end());
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(place.block) + 1,
                       std::move(upper));
        RebuildSizes();
    }

    // Removes `record`, which is in the list.
    void Erase(Record record) {
        const Place place = PlaceOf(record);
        std::vector<Record>& block = blocks_[place.block];
        block.erase(block.begin() + static_cast<std::ptrdiff_t>(place.offset));
        --size_;
        if (!block.empty()) {
            AddToSize(place.block, -1);
            return;
        }
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(place.block));
        RebuildSizes();
    }

    // Puts `sorted`, in list order, in the place of every entry.
    void Assign(const std::vector<Record>& sorted) {
        blocks_.clear();
        for (std::size_t at = 0; at < sorted.size(); at += kBlockBuilt) {
            const auto from = sorted.begin() + static_cast<std::ptrdiff_t>(at);
            blocks_.emplace_back(from, from + static_cast<std::ptrdiff_t>(
                                                  std::min(kBlockBuilt, sorted.size() - at)));
        }
        size_ = sorted.size();
        RebuildSizes();
    }

    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const std::vector<Record>& block : blocks_) {
            for (const Record record : block) visit(record);
        }
    }

  private:
    static constexpr std::size_t kBlockMost = 512;
    static constexpr std::size_t kBlockBuilt = 384;

    struct Place {
        std::size_t block;
        std::size_t offset;
    };

    // Where `record` is or would go: the first block whose last record is
    // not before it (the number of blocks when there is none), and the first
    // place in it not before it.
    Place PlaceOf(Record record) const {
        const auto block = std::partition_point(
            blocks_.begin(), blocks_.end(),
            [&](const std::vector<Record>& held) { return order_(held.back(), record); });
        if (block == blocks_.end()) return {blocks_.size(), 0};
        const auto offset = std::lower_bound(block->begin(), block->end(), record, order_);
        return {static_cast<std::size_t>(block - blocks_.begin()),
                static_cast<std::size_t>(offset - block->begin())};
    }

    Place PlaceOfIndex(std::size_t index) const {
        std::size_t block = 0;
        std::size_t step = 1;
        while (step * 2 <= sizes_.size()) step *= 2;
        for (; step > 0; step /= 2) {
            if (block + step <= sizes_.size() && sizes_[block + step - 1] <= index) {
                block += step;
                index -= sizes_[block - 1];
            }
        }
        return {block, index};
    }

    // The number of entries in the blocks before `block`.
    std::size_t Before(std::size_t block) const {
        std::size_t count = 0;
        for (; block > 0; block &= block - 1) count += sizes_[block - 1];
        return count;
    }

    void AddToSize(std::size_t block, std::ptrdiff_t change) {
        for (std::size_t i = block + 1; i <= sizes_.size(); i += i & (~i + 1)) {
            sizes_[i - 1] =
                static_cast<std::size_t>(static_cast<std::ptrdiff_t>(sizes_[i - 1]) + change);
        }
    }

    void RebuildSizes() {
        sizes_.assign(blocks_.size(), 0);
        for (std::size_t i = 1; i <= sizes_.size(); ++i) {
            sizes_[i - 1] += blocks_[i - 1].size();
            const std::size_t parent = i + (i & (~i + 1));
            if (parent <= sizes_.size()) sizes_[parent - 1] += sizes_[i - 1];
        }
    }

    Order order_;
    std::vector<std::vector<Record>> blocks_;
    // The Fenwick tree: entry i - 1 sums the sizes of the blocks (i - (i & -i), i].
    std::vector<std::size_t> sizes_;
    std::size_t size_ = 0;
};

// The records by the hash of their lowered names, in a table with linear
// probing. A slot of eight bytes holds the record and the top bits of the
// hash, so that a probe run seldom leaves its cache line and a table of
// many names stays small; only a slot whose bits match has its record's
// name lowered again and compared. A slot's home is taken from the top bits
// of the hash, which the slot keeps: the table grows without hashing a name
// again until it has more than 2^kTagBits slots, and a batch sorted by those
// bits is placed from the table's start to its end. The case variants of a
// name lie in one probe run.
class ExceptionList::LoweredIndex {
  public:
    LoweredIndex(const Records& records, const Locale& locale)
        : records_(records), locale_(locale), slots_(std::size_t{1} << kInitialSlotBits) {}

    void Add(Record record, std::string_view lowered) {
        Reserve(1);
        Place(slots_, SlotOf(record, HashText(lowered)));
        ++count_;
    }

    // Adds the `count` records from `first` to the end of the records, in the
    // order of their homes, so that the table is written from start to end
    // rather than at random. Names that are `lowered` already are not
    // lowered again.
    void AddAll(Record first, std::size_t count, bool lowered) {
        std::vector<Slot> pending;
        pending.reserve(count);
        for (Record record = first; record != records_.end(); record = records_.Next(record)) {
            const std::string_view name = lowered ? records_.Name(record) : Lowered(record);
            pending.push_back(SlotOf(record, HashText(name)));
        }
        Reserve(pending.size());
        RadixSort(pending, kTagBits, [](Slot slot) { return slot; });
        for (const Slot slot : pending) Place(slots_, slot);
        count_ += pending.size();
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
        // An empty list is asked about many names in a run's duplicate pass.
        if (count_ == 0) return;
        const std::uint64_t hash = HashText(lowered);
        const Slot tag = hash >> (64 - kTagBits);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = HomeOf(hash); slots_[i] != kEmpty; i = (i + 1) & mask) {
            const Slot slot = slots_[i];
            if ((slot & kTagMask) != tag || Lowered(RecordOf(slot)) != lowered) continue;
            if (!visit(RecordOf(slot))) return;
        }
    }

    // Removes the slot of `record`, one of those of `lowered`.
    void Remove(Record record, std::string_view lowered) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t hole = HomeOf(HashText(lowered));
        while (RecordOf(slots_[hole]) != record) hole = (hole + 1) & mask;
        // The rest of the run moves back over the hole wherever that keeps
        // each slot reachable from its home, so no removal mark is needed.
        for (std::size_t i = (hole + 1) & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
            const std::size_t home = HomeOfSlot(slots_[i], slot_bits_);
            const bool home_after_hole =
                hole <= i ? hole < home && home <= i : hole < home || home <= i;
            if (!home_after_hole) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = kEmpty;
        --count_;
    }

  private:
    // (the record + 1) << kTagBits | the top bits of the hash.
    using Slot = std::uint64_t;
    static constexpr Slot kEmpty = 0;
    static constexpr int kInitialSlotBits = 6;
    static constexpr int kTagBits = 24;
    static constexpr Slot kTagMask = (Slot{1} << kTagBits) - 1;

    static Slot SlotOf(Record record, std::uint64_t hash) {
        return ((record + 1) << kTagBits) | (hash >> (64 - kTagBits));
    }
    static Record RecordOf(Slot slot) { return (slot >> kTagBits) - 1; }

    std::size_t HomeOf(std::uint64_t hash) const {
        return static_cast<std::size_t>(hash >> (64 - slot_bits_));
    }

    // The home of a slot in a table of 2^bits slots.
    std::size_t HomeOfSlot(Slot slot, int bits) const {
        if (bits > kTagBits) {
            return static_cast<std::size_t>(HashText(Lowered(RecordOf(slot))) >> (64 - bits));
        }
        return static_cast<std::size_t>((slot & kTagMask) >> (kTagBits - bits));
    }

    void Place(std::vector<Slot>& slots, Slot slot) const {
        const int bits = std::countr_zero(slots.size());
        const std::size_t mask = slots.size() - 1;
        std::size_t i = HomeOfSlot(slot, bits);
        while (slots[i] != kEmpty) i = (i + 1) & mask;
        slots[i] = slot;
    }

    // The record's name lowered, valid until the next call.
    std::string_view Lowered(Record record) const {
        scratch_.assign(records_.Name(record));
        locale_.LowerInPlace(scratch_);
        return scratch_;
    }

    // Room for `count` more records without growing; at most half full
    // keeps the probe runs short.
    void Reserve(std::size_t count) {
        int bits = slot_bits_;
        while ((count_ + count) * 2 > (std::size_t{1} << bits)) ++bits;
        if (bits == slot_bits_) return;
        std::vector<Slot> grown(std::size_t{1} << bits, kEmpty);
        for (const Slot slot : slots_) {
            if (slot != kEmpty) Place(grown, slot);
        }
        slots_.swap(grown);
        slot_bits_ = bits;
    }

    const Records& records_;
    const Locale& locale_;
    std::vector<Slot> slots_;
    int slot_bits_ = kInitialSlotBits;  // slots_.size() is 2^slot_bits_
    std::size_t count_ = 0;
    mutable std::string scratch_;
};

ExceptionList::ExceptionList(const Locale& locale)
    : locale_(locale),
      records_(std::make_unique<Records>()),
      tree_(std::make_unique<Tree>(*records_)),
      lowered_(std::make_unique<LoweredIndex>(*records_, locale_)) {}

ExceptionList::~ExceptionList() = default;

std::size_t ExceptionList::size() const { return tree_->size(); }

std::string_view ExceptionList::at(std::size_t index) const {
    return records_->Name(tree_->At(index));
}

std::vector<std::string> ExceptionList::names() const {
    std::vector<std::string> names;
    names.reserve(size());
    ForEachName([&names](std::string_view name) { names.emplace_back(name); });
    return names;
}

void ExceptionList::ForEachName(const std::function<void(std::string_view)>& visit) const {
    tree_->ForEach([&](Record record) { visit(records_->Name(record)); });
}

std::string ExceptionList::Joined(char separator) const {
    std::size_t bytes = 0;
    tree_->ForEach([&](Record record) { bytes += records_->Name(record).size() + 1; });
    std::string joined;
    joined.reserve(bytes);
    bool first = true;
    tree_->ForEach([&](Record record) {
        if (!first) joined += separator;
        first = false;
        joined += records_->Name(record);
    });
    return joined;
}

bool ExceptionList::Contains(std::string_view name) const {
    return ContainsLowered(locale_.Lower(name));
}

bool ExceptionList::ContainsLowered(std::string_view lowered_name) const {
    return lowered_->Contains(lowered_name);
}

void ExceptionList::AddToIndex(Record record) {
    lowered_name_.assign(records_->Name(record));
    locale_.LowerInPlace(lowered_name_);
    lowered_->Add(record, lowered_name_);
}

void ExceptionList::KeyOf(std::string_view name, std::string& key) {
    if (byte_weight_keys_) {
        if (locale_.ByteWeightKey(name, key)) return;
        UseFullKeys();
    }
    key = locale_.SortKey(name);
}

NameBatch ExceptionList::KeysOf(const NameBatch& names) {
    for (;;) {
        const bool byte_weight = byte_weight_keys_;
        NameBatch keys;
        keys.Reserve(names.size(), names.bytes());
        std::size_t i = 0;
        for (; i < names.size(); ++i) {
            KeyOf(names[i], key_);
            // The change to full keys leaves the batch's keys so far of the
            // wrong kind: the batch starts again with full keys.
            if (byte_weight_keys_ != byte_weight) break;
            keys.Add(key_);
        }
        if (i == names.size()) return keys;
    }
}

void ExceptionList::UseFullKeys() {
    Records held;
    std::vector<Record> sorted;
    sorted.reserve(tree_->size());
    tree_->ForEach([&](Record record) {
        const std::string_view name = records_->Name(record);
        sorted.push_back(held.Append(name, locale_.SortKey(name)));
    });
    // In list order the new records keep the arrival order of equal names.
    *records_ = std::move(held);
    byte_weight_keys_ = false;
    tree_->Assign(sorted);
    lowered_ = std::make_unique<LoweredIndex>(*records_, locale_);
    lowered_->AddAll(0, sorted.size(), false);
}

void ExceptionList::Insert(const std::string& name) {
    KeyOf(name, key_);
    const Record record = records_->Append(name, key_);
    // It arrives last, so it goes after the entries equal to it.
    const std::size_t index = tree_->IndexOf(record);
    if (observer_ != nullptr) {
        try {
            observer_->Inserting(index, name);
        } catch (...) {
            records_->DropFrom(record);
            throw;
        }
    }
    tree_->Insert(record);
    AddToIndex(record);
}

void ExceptionList::InsertAll(const std::vector<std::string>& names) {
    NameBatch batch;
    for (const std::string& name : names) batch.Add(name);
    InsertAll(batch);
}

void ExceptionList::InsertAll(const NameBatch& names) { InsertBatch(names, false); }

void ExceptionList::InsertAllLowered(const NameBatch& names) { InsertBatch(names, true); }

void ExceptionList::InsertBatch(const NameBatch& names, bool lowered) {
    if (names.empty()) return;
    // The batch is sorted by eight bytes of each key past those that every
    // key of the batch begins with, which decide most comparisons; the keys
    // and then the places in the batch decide the rest, so that the list's
    // order sorts the batch as one-by-one insertions would place it.
    std::vector<Record> sorted;
    {
        const NameBatch keys = KeysOf(names);
        std::string_view shared = keys[0];
        for (std::size_t i = 1; i < keys.size(); ++i) {
            shared = shared.substr(0, SharedPrefixLength(shared, keys[i]));
        }
        std::vector<Arrival> batch;
        batch.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            batch.push_back({PrefixOf(keys[i].substr(shared.size())), i});
        }
        RadixSort(batch, 64, [](const Arrival& arrival) { return arrival.prefix; });
        // Equal prefixes stand together, in arrival order.
        for (auto run = batch.begin(); run != batch.end();) {
            const auto run_end = std::find_if(run, batch.end(), [&run](const Arrival& arrival) {
                return arrival.prefix != run->prefix;
            });
            if (run_end - run > 1) {
                std::sort(run, run_end, [&keys](const Arrival& a, const Arrival& b) {
                    const int order = keys[a.place].compare(keys[b.place]);
                    return order != 0 ? order < 0 : a.place < b.place;
                });
            }
            run = run_end;
        }
        // Recorded in list order after every record there is, the batch's
        // records are later arrivals than the entries, keep their arrival
        // order among equal names, and the walks below and those of the
        // list later read the arena from start to end.
        records_->Reserve(names.size(), names.bytes());
        sorted.reserve(batch.size());
        // The names and keys are read in list order, far from each other in
        // a large batch that came in another order: where each lies is
        // fetched kAhead names before its read, and the bytes half as far.
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (i + kAhead < batch.size()) {
                names.PrefetchPlace(batch[i + kAhead].place);
                keys.PrefetchPlace(batch[i + kAhead].place);
            }
            if (i + kAhead / 2 < batch.size()) {
                names.PrefetchName(batch[i + kAhead / 2].place);
                keys.PrefetchName(batch[i + kAhead / 2].place);
            }
            const std::size_t place = batch[i].place;
            sorted.push_back(records_->Append(names[place], keys[place]));
        }
    }
    const Record first = sorted.front();
    const Tree::Order& order = tree_->order();
    // A batch that is small beside the list goes in one entry at a time;
    // a larger one is merged with the list in one walk.
    const bool merged = sorted.size() * kMergedBatchShare >= tree_->size();
    // Where each new entry lands is worked out only for an observer.
    std::vector<Record> merged_list;
    std::vector<PlacedName> placed;
    if (observer_ != nullptr) placed.reserve(sorted.size());
    const auto place = [&](Record record, std::size_t index) {
        if (observer_ != nullptr) placed.push_back({index, records_->Name(record)});
    };
    if (merged) {
        merged_list.reserve(tree_->size() + sorted.size());
        std::size_t k = 0;
        tree_->ForEach([&](Record held) {
            for (; k < sorted.size() && order(sorted[k], held); ++k) {
                place(sorted[k], merged_list.size());
                merged_list.push_back(sorted[k]);
            }
            merged_list.push_back(held);
        });
        for (; k < sorted.size(); ++k) {
            place(sorted[k], merged_list.size());
            merged_list.push_back(sorted[k]);
        }
    } else if (observer_ != nullptr) {
        // The k-th lands k places after the held entries before it.
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            place(sorted[k], tree_->IndexOf(sorted[k]) + k);
        }
    }
    if (observer_ != nullptr) {
        try {
            observer_->InsertingAll(placed);
        } catch (...) {
            records_->DropFrom(first);
            throw;
        }
    }
    if (merged) {
        tree_->Assign(merged_list);
    } else {
        for (const Record record : sorted) tree_->Insert(record);
    }
    lowered_->AddAll(first, sorted.size(), lowered);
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
        const std::size_t index = tree_->IndexOf(variant);
        if (!found || index < first_index) {
            found = true;
            first = variant;
            first_index = index;
        }
        return true;
    });
    if (!found) return false;
    lowered_->Remove(first, lowered);
    tree_->Erase(first);
    if (observer_ != nullptr) observer_->Removed(first_index);
    return true;
}

}  // namespace stowfold
