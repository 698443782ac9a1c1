#pragma once

#include <array>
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
// which path's bytes on the disk it holds. A path that a PathSource can
// build again is kept as the source's reference to it, in the slot itself;
// any other as its folder, one small number for each folder, and its last
// name as first noted, in blocks of names, a leading run of upper-case
// hexadecimal digits packed two to a byte (a cache's names are mostly such
// digits). The table's slots are 8 bytes each. So a run of many moves costs
// no allocation per path and little memory beside its slots.
//
// A caller splits, lowers and hashes a path once into a Key and asks with
// it as often as it likes. Paths are compared byte for byte, a referenced
// one built again to be compared, so the answers are exact; the hash only
// finds the slot, and is seeded afresh for each table so that no index can
// be made to pile its paths into one probe run.
class NotedPaths final {
  public:
    // Which noted path's bytes on the disk a file holds; kWritten for a file
    // a writer wrote, whose bytes were dropped.
    using Source = std::uint32_t;
    static constexpr Source kWritten = 1;

    struct Entry {
        bool present = false;
        Source source = kWritten;  // of a present file
    };

    // A path as the table asks for it, for this table only. Its buffers are
    // reused from one path to the next.
    class Key {
        friend class NotedPaths;
        std::uint32_t folder_ = 0;  // as spelt; asked first for the next path
        std::uint32_t tag_ = 0;
        std::size_t folder_size_ = 0;
        std::string name_;     // as spelt
        std::string lowered_;  // the name lower-cased
        // The slot the last question with this key found in its part (the
        // path's own or the empty one where it would go), good while the
        // part's version is `part_version_`: a run asks about a path and
        // then notes it, and the note need not probe again. 0: none.
        mutable std::size_t slot_ = 0;
        mutable std::uint64_t part_version_ = 0;
    };

    // Where paths can be built again from, by a reference of 31 bits.
    class PathSource {
      public:
        virtual ~PathSource() = default;
        // The reference to the path of the folder numbered `folder_number`,
        // spelt `folder` (its last separator included), and `name`, if the
        // source can build that path again, byte for byte.
        virtual std::optional<std::uint32_t> ReferenceOf(std::uint32_t folder_number,
                                                         std::string_view folder,
                                                         std::string_view name) = 0;
        // Replaces `path` with the path a reference it gave stands for.
        virtual void PathOf(std::uint32_t reference, std::string& path) = 0;
        // The reference to the path whose bytes a file at the path of
        // `reference` mostly holds, if there is one: a file noted there with
        // them costs nothing more.
        virtual std::optional<std::uint32_t> UsualSourceOf(std::uint32_t reference) = 0;
    };
    static constexpr std::uint32_t kMostReferences = std::uint32_t{1} << 31;

    NotedPaths(const Locale& locale, char separator);

    // Paths noted from now on that `source` can build again are kept as its
    // references. It outlives the table.
    void BuildPathsWith(PathSource& source) { path_source_ = &source; }

    bool empty() const { return live_ == 0; }
    // Makes `key` the key of `path`.
    void KeyOf(std::string_view path, Key& key);
    // The number of the folder of the path `key` was made of, as spelt:
    // small and dense, the same for the same spelling.
    static std::uint32_t FolderNumber(const Key& key) { return key.folder_; }
    // The size of that folder's part of the path, its last separator
    // included.
    static std::size_t FolderSize(const Key& key) { return key.folder_size_; }
    // The entry noted at the key's path, if one is.
    std::optional<Entry> Find(const Key& key);
    // Notes that nothing is at the key's path; gives the source that names
    // the path's bytes on the disk.
    Source SetAbsent(const Key& key);
    // Notes a file at the key's path holding `source`'s bytes.
    void SetFile(const Key& key, Source source);
    // The path on the disk whose bytes a source names (not kWritten), as it
    // was first noted.
    std::string PathOf(Source source) const;

  private:
    // What a slot says is at its path.
    enum class State : std::uint32_t {
        kAbsent,
        kWritten,      // a file a writer wrote
        kUsualSource,  // a file holding the bytes of the path source's usual source
        kOtherSource,  // a file holding the bytes of the source its record keeps
    };
    static constexpr std::uint32_t kStateMask = 3;
    // A slot of the table: no record at 0.
    struct Slot {
        // The high half of the path's hash, its low bits given to the state.
        std::uint32_t tag_state = 0;
        // Where the path's record starts, or kReferenced with the source's
        // reference to it.
        std::uint32_t record = 0;
    };
    // A noted path: its folder as spelt and its last name as first noted.
    struct Record {
        std::uint32_t folder;
        std::size_t size;    // of the name
        std::size_t digits;  // packed at the name's start
        const char* bytes;   // the packed digits, then the rest of the name
    };

    // The table is cut in parts by the tag's top bits, each growing on its
    // own, so that a growth holds two copies of one part only.
    struct Part {
        std::vector<Slot> slots;
        std::size_t live = 0;
        // Changes whenever a probe could end elsewhere: a path is added or
        // the part grows.
        std::uint64_t version = 1;
    };
    static constexpr unsigned kPartBits = 6;
    static constexpr std::uint32_t kReferenced = kMostReferences;

    Part& PartOf(const Key& key) { return parts_[key.tag_ >> (32 - kPartBits)]; }
    // The slot of the key's path in its part, or the empty slot where it
    // would go; kept in the key for its next question.
    Slot& SlotOf(Part& part, const Key& key);
    bool RecordIs(std::uint32_t record, const Key& key);
    // Whether the path a source's reference stands for is the key's.
    bool ReferencedIs(std::uint32_t reference, const Key& key);
    // The number of a folder as spelt; `guess` is asked first.
    std::uint32_t FolderOf(std::string_view folder, std::uint32_t guess);
    std::uint32_t OtherFolderOf(std::string_view folder);
    // A reference to the key's path, or a record of it.
    std::uint32_t AddRecord(const Key& key);
    std::uint32_t AddNameRecord(const Key& key);
    // Where the record at `at` starts: its source, then its name.
    char* RecordStart(std::uint32_t at) const;
    Record RecordAt(std::uint32_t at) const;
    // The record's name, unpacked into `name`.
    static void NameOf(const Record& record, std::string& name);
    // Gives the path's record.
    std::uint32_t SetEntry(const Key& key, Source source);
    // The source of the file a slot holds.
    Source SourceOf(const Slot& slot) const;
    // The state of a file at `record` holding `source`'s bytes.
    State StateOfFile(std::uint32_t record, Source source) const;
    static void Grow(Part& part);

    const Locale& locale_;
    const char separator_;
    const std::uint64_t seed_;
    // Folders as spelt, each with the number of its lowered form. The one a
    // key had, and the one last asked with the same size and last bytes,
    // are found by comparing their bytes alone: a run notes paths in a few
    // folders.
    std::unordered_map<std::string, std::uint32_t> folder_numbers_;
    std::vector<std::string> folders_;
    std::vector<std::uint32_t> lowered_folder_of_;
    std::unordered_map<std::string, std::uint32_t> lowered_folder_numbers_;
    static constexpr unsigned kRecentFolderBits = 6;
    std::array<std::uint32_t, std::size_t{1} << kRecentFolderBits> recent_folders_{};
    // Records of noted paths, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_used_ = 0;
    std::size_t block_size_ = 0;
    std::vector<Part> parts_ = std::vector<Part>(std::size_t{1} << kPartBits);
    std::size_t live_ = 0;
    PathSource* path_source_ = nullptr;
    // The sources of the files noted kOtherSource at referenced paths, which
    // have no record to keep them, by their references.
    std::unordered_map<std::uint32_t, Source> other_sources_;
    std::string record_name_;
    std::string built_path_;
};

}  // namespace stowfold
