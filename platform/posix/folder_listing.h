#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stowfold::posix {

// What a folder entry is, as lstat sees it: a symbolic link is not followed.
enum class EntryType : std::uint8_t {
    kFile,  // anything that is neither a folder nor a link
    kFolder,
    kSymlink,
};

struct ListedEntry {
    std::string_view name;  // valid until the listing next changes
    EntryType type;
};

// The names of one folder with their types, found without regard to case
// by the Windows-1252 table. Kept compact because a game's Cache folder can
// hold a million names: each name is stored once in an arena (a type byte,
// the name, a zero byte), and an open-addressing table, placed by the hash
// of the lowered name, holds each name's arena offset beside a one-byte tag
// of its hash. A probe reads the dense tags and looks at a name only when
// its tag matches. The case variants of a name share one probe run.
class FolderListing final {
  public:
    class Builder;

    // The hash that places a name, the same for all its case variants: a
    // caller that asks about one name several times takes it once and
    // gives it to the overloads below.
    static std::uint64_t HashOf(std::string_view name);

    // The entry of that name spelled exactly so; else the first of its case
    // variants in byte order; none when no name is equal after lowering.
    std::optional<ListedEntry> Find(std::string_view name) const { return Find(name, HashOf(name)); }
    std::optional<ListedEntry> Find(std::string_view name, std::uint64_t hash) const;
    // Lists `name`, or gives a listed one of exactly that spelling the new
    // type. False, the listing unchanged, when it cannot hold more names.
    bool Add(std::string_view name, EntryType type) { return Add(name, type, HashOf(name)); }
    bool Add(std::string_view name, EntryType type, std::uint64_t hash);
    // Drops the entry of exactly that spelling, if listed.
    void Remove(std::string_view name) { Remove(name, HashOf(name)); }
    void Remove(std::string_view name, std::uint64_t hash);
    // Where the entry of exactly that spelling is listed, if it is: for a
    // caller that looks at an entry and then drops it, one probe instead of
    // two. Valid until the listing next changes.
    std::optional<std::size_t> SlotOf(std::string_view name, std::uint64_t hash) const;
    EntryType TypeInSlot(std::size_t slot) const;
    void RemoveSlot(std::size_t slot);

    std::size_t size() const { return live_; }

    // Calls `visit` with each listed name.
    template <typename Visit>
    void ForEachName(Visit visit) const {
        ForEachEntry([&](std::string_view name, EntryType) { visit(name); });
    }
    // Calls `visit` with each listed name and its type, in the order the
    // names were listed.
    template <typename Visit>
    void ForEachEntry(Visit visit) const {
        for (std::size_t offset = 0; offset < arena_.size();) {
            const std::string_view name = NameAt(static_cast<Offset>(offset));
            if (arena_[offset] != kDeadType) visit(name, static_cast<EntryType>(arena_[offset]));
            offset += name.size() + 2;
        }
    }

  private:
    using Offset = std::uint32_t;
    // Tags of slots without a name; a name's tag is never one of these.
    static constexpr std::uint8_t kEmpty = 0;
    static constexpr std::uint8_t kRemoved = 1;
    // A type byte that marks a removed name's arena bytes as dead.
    static constexpr char kDeadType = '\x7F';

    struct Probe {
        std::size_t home;
        std::uint8_t tag;
    };
    Probe ProbeOf(std::string_view name) const;
    Probe ProbeOfHash(std::uint64_t hash) const;
    std::string_view NameAt(Offset offset) const;
    bool MatchesLowered(Offset offset, std::string_view name) const;
    bool MatchesExactly(Offset offset, std::string_view name) const;
    // The slot holding exactly `name`, or none.
    std::optional<std::size_t> ExactSlot(std::string_view name, Probe probe) const;
    bool MakeRoom(std::size_t name_size);
    // Refills the table at `capacity` slots; drops dead arena bytes when
    // `compact`.
    void Rebuild(std::size_t capacity, bool compact);
    // Appends an entry to the arena only; false when it cannot hold it.
    bool AppendEntry(std::string_view name, EntryType type);
    // Indexes every entry of the arena at once, in a table sized for them
    // all; a name given twice is kept once, as its last type.
    void IndexAll();

    std::string arena_;
    std::vector<std::uint8_t> tags_;  // a power of two in size, or empty
    std::vector<Offset> offsets_;     // beside the tags, read where a tag matches
    std::size_t live_ = 0;            // listed names
    std::size_t used_ = 0;            // slots that are not empty (live and removed)
    std::size_t dead_bytes_ = 0;
};

// Makes a listing of names given one by one, as a folder's reading gives
// them: each name is hashed once, into a table sized once for all of them,
// where adding them to a listing would refill its table as it grows.
class FolderListing::Builder final {
  public:
    // As FolderListing::Add.
    bool Add(std::string_view name, EntryType type);
    // The names given so far, counting a name given twice twice.
    std::size_t size() const { return listing_.live_; }
    template <typename Visit>
    void ForEachName(Visit visit) const {
        listing_.ForEachName(visit);
    }
    FolderListing Build() &&;

  private:
    FolderListing listing_;
};

// The names of a folder too large to keep by name, each held only as a
// 64-bit fingerprint of its lowered form: nine to thirteen bytes a name
// instead of the name itself and its table. That proves a name missing in
// every case when no fingerprint matches; a match says only that the disk
// must be asked, since a case variant may share it (and, rarely enough, an
// unrelated name: 32 bits would give a million-name folder a false match
// for one absent name in about four thousand). A name is held once for each
// time it is added, so case twins are two entries.
class FolderFingerprints final {
  public:
    // False when no listed name equals `name` after lowering.
    bool MayHold(std::string_view name) const;
    void Add(std::string_view name);
    // Drops one entry of the fingerprint of `name`, if any.
    void Remove(std::string_view name);

    std::size_t size() const { return live_; }

  private:
    // Slots without a fingerprint; a fingerprint is never one of these.
    static constexpr std::uint64_t kEmpty = 0;
    static constexpr std::uint64_t kRemoved = 1;

    // The slot a fingerprint's run starts at: its place in the fingerprints'
    // own order, so that the table can be refilled from the slots alone.
    std::size_t HomeOf(std::uint64_t fingerprint) const;
    std::size_t Next(std::size_t slot) const { return slot + 1 == slots_.size() ? 0 : slot + 1; }
    std::optional<std::size_t> SlotOf(std::uint64_t fingerprint) const;
    void Rebuild(std::size_t capacity);

    std::vector<std::uint64_t> slots_;  // any size; empty until the first name
    std::size_t live_ = 0;              // fingerprints held
    std::size_t used_ = 0;              // slots that are not empty (live and removed)
};

}  // namespace stowfold::posix
