#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/locale.h"

namespace stowfold {

// What a view of the file system notes at paths, compared as equal after
// lower-casing (the locale's): whether a file is there and, for a file,
// which path's bytes on the disk it holds. A path is kept as its folder, one
// small number for each folder, and its last name as first noted, in blocks
// of names; the table's slots are 16 bytes each. So a run of many moves
// costs no allocation per path and little memory beside its names.
class NotedPaths final {
  public:
    // Which noted path's bytes on the disk a file holds; kWritten for a file
    // a writer wrote, whose bytes were dropped.
    using Source = std::uint64_t;
    static constexpr Source kWritten = 1;

    struct Entry {
        bool present = false;
        Source source = kWritten;  // of a present file
    };

    NotedPaths(const Locale& locale, char separator);

    bool empty() const { return live_ == 0; }
    // The entry noted at `path`, if one is.
    std::optional<Entry> Find(std::string_view path);
    // Notes that nothing is at `path`; gives the source that names the
    // path's bytes on the disk.
    Source SetAbsent(std::string_view path);
    // Notes a file at `path` holding `source`'s bytes.
    void SetFile(std::string_view path, Source source);
    // The path on the disk whose bytes a source names (not kWritten), as it
    // was first noted.
    std::string PathOf(Source source) const;

  private:
    // A slot of the table: no record at 0.
    struct Slot {
        std::uint32_t tag = 0;  // the high half of the path's hash
        std::uint32_t record_low = 0;
        std::uint32_t source_low = 0;
        std::uint16_t record_high = 0;
        std::uint16_t source_high = 0;
    };
    // A path split at its last separator, the folder part keeping it.
    struct Split {
        std::uint32_t folder;  // the folder as spelt
        std::string_view name;
        std::uint32_t tag;
    };

    Split SplitOf(std::string_view path);
    // The number of a folder as spelt, and the one of its lowered form.
    std::uint32_t FolderOf(std::string_view folder);
    // The slot of the split path, or the empty slot where it would go.
    std::size_t SlotOf(const Split& split);
    bool RecordIs(std::uint64_t record, const Split& split);
    std::uint64_t AddRecord(const Split& split);
    // A noted path: its folder as spelt and its last name as first noted.
    struct Record {
        std::uint32_t folder;
        std::string_view name;
    };
    Record RecordAt(std::uint64_t at) const;
    std::size_t SetEntry(const Split& split, bool present, Source source);
    void Grow();

    const Locale& locale_;
    const char separator_;
    // Folders as spelt, each with the number of its lowered form.
    std::unordered_map<std::string, std::uint32_t> folder_numbers_;
    std::vector<std::string> folders_;
    std::vector<std::uint32_t> lowered_folder_of_;
    std::unordered_map<std::string, std::uint32_t> lowered_folder_numbers_;
    // Records of noted paths, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_used_ = 0;
    std::size_t block_size_ = 0;
    std::vector<Slot> slots_;
    std::size_t live_ = 0;
    std::string lowered_name_;
    std::string lowered_record_;
};

}  // namespace stowfold
