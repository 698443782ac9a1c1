#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stowfold {

// What a view of the file system notes at paths, keyed by their lowered
// form: whether a file is there and, for a file, the path whose bytes it
// holds. Keys and paths sit in one growing arena and the table is open
// addressed, so a run of many moves costs no allocation per path and
// little memory beside the bytes of its paths.
class NotedPaths final {
  public:
    struct Entry {
        bool present = false;
        // Where in the arena the source path of a present file lies; a
        // size of 0 is a file that a writer wrote.
        std::size_t from_offset = 0;
        std::size_t from_size = 0;
    };

    bool empty() const { return live_ == 0; }
    // The entry noted at `key`, or null. Valid until the next Set.
    const Entry* Find(std::string_view key) const;
    // Notes a file at `key` holding the bytes of `moved_from` (empty: none).
    void SetFile(std::string_view key, std::string_view moved_from);
    // Notes a file at `key` holding what `source`'s entry holds.
    void SetFileAs(std::string_view key, const Entry& source);
    // Notes that nothing is at `key`.
    void SetAbsent(std::string_view key);
    // The source path of a present file's entry.
    std::string_view MovedFrom(const Entry& entry) const {
        return std::string_view(arena_).substr(entry.from_offset, entry.from_size);
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        std::size_t key_offset = 0;
        std::size_t key_size = 0;
        bool used = false;
        Entry entry;
    };

    // The slot of `key`, or the empty slot where it would go.
    std::size_t SlotOf(std::string_view key, std::uint64_t hash) const;
    void Set(std::string_view key, const Entry& entry);
    void Grow();

    std::string arena_;
    std::vector<Slot> slots_;
    std::size_t live_ = 0;
};

}  // namespace stowfold
