#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cache_index.h"
#include "core/game_folder.h"
#include "core/noted_paths.h"
#include "platform/file_system.h"

namespace stowfold {

// The paths a pass over the index builds from its lines, built again from
// the lines: a line's cached package and its name in a kind's folder. A
// reference is the line's place in the index and which of its paths is
// meant, so that a dry run of the pass keeps four bytes for such a path
// instead of its name. The index must stay as it is while references are
// used: it is read again, through `disk`, to build their paths.
class IndexLinePaths final : public NotedPaths::PathSource {
  public:
    IndexLinePaths(FileSystem& disk, const GamePaths& paths);

    // The pass has read the line `line`, which starts at byte `offset` of
    // the index; paths noted now may be its own. The caller keeps the
    // line's bytes as they are until its next call.
    void AtLine(std::uint64_t offset, std::string_view line) {
        line_offset_ = offset;
        line_ = line;
        line_is_split_ = false;
    }

    std::optional<std::uint32_t> ReferenceOf(std::uint32_t folder_number, std::string_view folder,
                                             std::string_view name) override;
    void PathOf(std::uint32_t reference, std::string& path) override;
    // A line's cached package, for its destinations.
    std::optional<std::uint32_t> UsualSourceOf(std::uint32_t reference) override;

  private:
    // What a folder is to a line's paths.
    enum class FolderRole : std::uint8_t { kUnknown, kNone, kCache, kKindFolder };
    struct FolderSeen {
        FolderRole role = FolderRole::kUnknown;
        PackageKind kind = PackageKind::kMaps;  // of a kind's folder
    };
    FolderSeen SeenFolder(std::uint32_t folder_number, std::string_view folder) {
        if (folder_number < folders_.size() &&
            folders_[folder_number].role != FolderRole::kUnknown) {
            return folders_[folder_number];
        }
        return LearnFolder(folder_number, folder);
    }
    FolderSeen LearnFolder(std::uint32_t folder_number, std::string_view folder);

    FileSystem& disk_;
    const GamePaths& paths_;
    // The cached packages' folder, its last separator included, and what
    // every cached package's name ends in.
    std::string cache_folder_;
    std::string cached_ending_;
    std::vector<FolderSeen> folders_;
    std::uint64_t line_offset_ = 0;
    std::string_view line_;
    // The line split, once a path is asked about.
    bool line_is_split_ = false;
    IndexLine split_;
    // The index, opened when a path is first built again, and the line
    // last read from it.
    std::unique_ptr<RandomAccessFile> index_;
    std::optional<std::uint64_t> read_offset_;
    std::string read_line_;
};

}  // namespace stowfold
