#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/posix/folder_listing.h"

namespace stowfold::posix {

// Where a program path lands on the host.
struct ResolvedPath {
    std::string host;                   // the whole path, "/"-separated, as it exists on the host
    std::string folder;                 // its folder on the host ("" for the current folder)
    std::string name;                   // its last name as found, or as given when none matched
    bool found = false;                 // an entry of that name, in some case, exists
    EntryType type = EntryType::kFile;  // what the entry is, when found
};

// An entry found in a host folder, under its own name.
struct ResolvedEntry {
    std::string name;
    EntryType type;
};

// Maps program paths (either separator) onto host paths, resolving each name
// without regard to case by the Windows-1252 table: a name that exists as
// written is taken, else the first of its case variants in byte order. The
// last name of a path is looked up in its folder's listing, read once with
// each entry's type, so that a name the listing holds costs no system call;
// an exact name it lacks is still asked of the disk, so that a name made
// since is found. A folder on the way is listed only when its exact name is
// missing; once found it is kept. Listings and resolved folders last until
// Forget(), so a name removed, or a case variant made, by someone else
// meanwhile may be seen stale; the owner reports its own creations and
// removals so that the listings stay true to them.
class CaseBlindResolver final {
  public:
    ResolvedPath Resolve(std::string_view path);
    // As Resolve, for the target of a move without replacing: an exact name
    // that the listing lacks is taken as missing without asking the disk,
    // since the no-replace call itself refuses it if it is there.
    ResolvedPath ResolveNewName(std::string_view path);

    // `name` now exists as a `type` in / is gone from the host folder `folder`.
    void NoteCreated(const std::string& folder, const std::string& name, EntryType type);
    void NoteRemoved(const std::string& folder, const std::string& name);

    void Forget();

  private:
    enum class Lookup {
        kName,            // the last name of a path: its folder is listed at once
        kNewName,         // the same, without asking the disk for the exact name
        kFolderOnTheWay,  // its parent is listed only when the exact name is missing
    };

    ResolvedPath ResolveAs(std::string_view path, Lookup lookup);
    std::string ResolveFolder(const std::string& text);
    std::optional<ResolvedEntry> FindEntry(const std::string& folder, const std::string& name,
                                           Lookup lookup);
    // The folder's listing, read on first use; null when it cannot be read.
    FolderListing* ListingOf(const std::string& folder);
    // The folder's listing if it has been read already, else null.
    FolderListing* ListingIfRead(const std::string& folder);

    // A folder that could not be listed is kept as none, so it is not read
    // again for every name asked in it.
    std::unordered_map<std::string, std::optional<FolderListing>> listings_;
    std::unordered_map<std::string, std::string> folders_;
};

// The host path of `name` in the host folder `folder`.
std::string JoinHostPath(const std::string& folder, const std::string& name);

}  // namespace stowfold::posix
