/*
 * Packs a path that belongs to an index line into 32 bits and builds it again by rereading that
 * line. The pass calls AtLine first, then ReferenceOf compares a folder and name with the current
 * line's own paths; PathOf later reads the line at the stored offset and rebuilds the path. What
 * each folder number stands for is learned once and kept.
 */
#include "core/index_line_paths.h"

namespace stowfold {

namespace {

// A reference: the line's offset above these bits, below them 0 for its
// cached package or 1 + the kind of the folder its name is in.
constexpr unsigned kWhichBits = 3;
constexpr std::uint32_t kWhichMask = (std::uint32_t{1} << kWhichBits) - 1;
// An offset below this gives a reference below kMostReferences, whatever its low three bits are.
constexpr std::uint64_t kMostOffsets = NotedPaths::kMostReferences >> kWhichBits;
constexpr std::uint32_t kCached = 0;

// The sizes are compared so that the parts cannot overlap: "abc" starts with "ab" and ends with
// "bc" but is not the two joined.
bool IsJoined(std::string_view first, std::string_view second, std::string_view whole) {
    return whole.size() == first.size() + second.size() && whole.starts_with(first) &&
           whole.ends_with(second);
}

}  // namespace

IndexLinePaths::IndexLinePaths(FileSystem& disk, const GamePaths& paths)
    : disk_(disk), paths_(paths) {
    // A cached package of the empty key is the folder and the ending alone.
    const std::string bare = paths_.CachedPackage("");
    const std::size_t folder_end = bare.rfind(disk_.Separator()) + 1;
    cache_folder_ = bare.substr(0, folder_end);
    cached_ending_ = bare.substr(folder_end);
}

IndexLinePaths::FolderSeen IndexLinePaths::LearnFolder(std::uint32_t folder_number,
                                                       std::string_view folder) {
    // Slots added for numbers in between stay kUnknown and are learned when they are first asked
    // about.
    if (folder_number >= folders_.size()) folders_.resize(folder_number + 1);
    FolderSeen& seen = folders_[folder_number];
    // A folder that matches nothing is stored as kNone, not kUnknown, so later calls skip these
    // comparisons. The cache folder is tried first, then the first matching kind wins.
    seen.role = folder == cache_folder_ ? FolderRole::kCache : FolderRole::kNone;
    for (const PackageKind kind : kAllKinds) {
        if (seen.role == FolderRole::kNone && folder == paths_.Destination(kind, "")) {
            seen = {FolderRole::kKindFolder, kind};
        }
    }
    return seen;
}

std::optional<std::uint32_t> IndexLinePaths::ReferenceOf(std::uint32_t folder_number,
                                                         std::string_view folder,
                                                         std::string_view name) {
    if (line_offset_ >= kMostOffsets) return std::nullopt;
    const FolderSeen seen = SeenFolder(folder_number, folder);
    if (seen.role == FolderRole::kNone) return std::nullopt;
    // Split only once a known folder is seen, and at most once per line; AtLine clears the flag.
    if (!line_is_split_) {
        split_ = SplitIndexLine(line_);
        line_is_split_ = true;
    }
    std::uint32_t which = 0;
    if (seen.role == FolderRole::kCache && IsJoined(split_.key, cached_ending_, name)) {
        which = kCached;
    } else if (seen.role == FolderRole::kKindFolder && name == split_.name) {
        which = 1 + static_cast<std::uint32_t>(IndexOf(seen.kind));
    } else {
        return std::nullopt;
    }
    // Offset 100 with the kind of index 0 gives 100 * 8 + 1 = 801.
    return static_cast<std::uint32_t>(line_offset_ << kWhichBits) | which;
}

void IndexLinePaths::PathOf(std::uint32_t reference, std::string& path) {
    const std::uint64_t offset = reference >> kWhichBits;
    if (offset != read_offset_) {
        if (!index_) index_ = disk_.OpenRandomAccess(paths_.Index());
        // Cleared before reading, so that a read that throws does not leave the old offset beside
        // a changed line.
        read_offset_.reset();
        ReadIndexLineAt(*index_, offset, read_line_);
        read_offset_ = offset;
    }
    const IndexLine line = SplitIndexLine(read_line_);
    const std::uint32_t which = reference & kWhichMask;
    if (which == kCached) {
        paths_.CachedPackage(line.key, path);
    } else {
        // Undoes the 1 + IndexOf of ReferenceOf, so kAllKinds must list the kinds in IndexOf
        // order.
        paths_.Destination(kAllKinds[which - 1], line.name, path);
    }
}

std::optional<std::uint32_t> IndexLinePaths::UsualSourceOf(std::uint32_t reference) {
    if ((reference & kWhichMask) == kCached) return std::nullopt;
    // The same line with its low bits cleared: 801 becomes 800.
    return (reference & ~kWhichMask) | kCached;
}

}  // namespace stowfold
