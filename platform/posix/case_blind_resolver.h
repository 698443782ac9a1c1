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
    // Not found, but not known to be missing either: a folder on the way
    // could not be listed or asked, so the name may be there in some case.
    bool unsure = false;
};

// An entry found in a host folder, under its own name.
struct ResolvedEntry {
    std::string name;
    EntryType type;
};

// What a lookup of one name found: the entry, or none, and then whether the
// folder could prove that the name is missing in every case.
struct EntryLookup {
    std::optional<ResolvedEntry> entry;
    bool unsure = false;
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
//
// A folder is resolved once until Forget(): the first spelling that finds
// it decides which of its case twins ("Cache" and "cache" side by side) is
// meant, and every other spelling of it then lands in that same folder.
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

    struct ResolvedFolder {
        std::string host;
        bool unsure = false;
    };

    ResolvedPath ResolveAs(std::string_view path, Lookup lookup);
    ResolvedFolder ResolveFolder(const std::string& text);
    EntryLookup FindEntry(const std::string& folder, const std::string& name, Lookup lookup);
    // The folder that `name` in the host folder `parent` was resolved to
    // before, in whatever case it was asked for then; null when none was.
    const ResolvedEntry* FolderResolvedBefore(const std::string& parent,
                                              std::string_view name) const;
    void NoteFolderResolved(const std::string& parent, std::string_view name,
                            const ResolvedEntry& entry);
    // The folder's listing, read on first use; null when it cannot be read.
    FolderListing* ListingOf(const std::string& folder);
    // The folder's listing if it has been read already, else null.
    FolderListing* ListingIfRead(const std::string& folder);

    // A folder that could not be listed is kept as none, so it is not read
    // again for every name asked in it.
    std::unordered_map<std::string, std::optional<FolderListing>> listings_;
    // Program folder texts resolved before, each with its host folder.
    std::unordered_map<std::string, std::string> folders_;
    // Folders resolved before, under their parent's host path and their
    // lowered name, so that a case twin is never taken second.
    std::unordered_map<std::string, ResolvedEntry> folders_by_lowered_name_;
};

// The host path of `name` in the host folder `folder`.
std::string JoinHostPath(const std::string& folder, const std::string& name);

}  // namespace stowfold::posix
