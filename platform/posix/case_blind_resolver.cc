#include "platform/posix/case_blind_resolver.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "platform/posix/cp1252_codec.h"

namespace stowfold::posix {
namespace {

// "/" for both separators, no repeated or trailing separator (a lone "/"
// stays).
std::string NormalizeSeparators(std::string_view path) {
    std::string normal;
    normal.reserve(path.size());
    for (char byte : path) {
        const char separator_or_byte = byte == '\\' ? '/' : byte;
        if (separator_or_byte == '/' && !normal.empty() && normal.back() == '/') continue;
        normal.push_back(separator_or_byte);
    }
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// Splits a normalized path into its folder text and its last name.
void SplitLast(const std::string& path, std::string& folder, std::string& name) {
    const auto last = path.rfind('/');
    if (last == std::string::npos) {
        folder.clear();
        name = path;
    } else {
        folder = last == 0 ? "/" : path.substr(0, last);
        name = path.substr(last + 1);
    }
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

EntryType TypeOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return EntryType::kFolder;
    if (S_ISLNK(mode)) return EntryType::kSymlink;
    return EntryType::kFile;
}

// The entry's type from the listing itself where the file system gives it,
// so that listing a folder costs no call per name.
std::optional<EntryType> TypeOfEntry(DIR* dir, const dirent& entry) {
#if defined(DT_UNKNOWN)
    if (entry.d_type == DT_DIR) return EntryType::kFolder;
    if (entry.d_type == DT_LNK) return EntryType::kSymlink;
    if (entry.d_type != DT_UNKNOWN) return EntryType::kFile;
#endif
    struct stat info;
    if (fstatat(dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return TypeOfMode(info.st_mode);
}

// Every name of the folder but "." and "..", or none when the folder cannot
// be read whole (a partial listing would hide names) or is too large to hold.
// A folder that is not there lists no name: every name is surely missing.
std::optional<FolderListing> ReadListing(const std::string& folder) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (dir == nullptr) {
        if (errno == ENOENT || errno == ENOTDIR) return FolderListing();
        return std::nullopt;
    }
    FolderListing listing;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // An entry removed between the listing and its stat is simply gone.
        const std::optional<EntryType> type = TypeOfEntry(dir.get(), *entry);
        if (type && !listing.Add(name, *type)) return std::nullopt;
    }
    if (errno != 0) return std::nullopt;
    return listing;
}

// The disk asked for one exact name. Unsure when it cannot say (no
// permission, an I/O error) rather than that the name is missing.
EntryLookup EntryByLstat(const std::string& folder, const std::string& name) {
    struct stat info;
    if (lstat(JoinHostPath(folder, name).c_str(), &info) == 0) {
        return EntryLookup{ResolvedEntry{name, TypeOfMode(info.st_mode)}, false};
    }
    return EntryLookup{std::nullopt, errno != ENOENT && errno != ENOTDIR};
}

// The key of a folder among those resolved before.
std::string LoweredKey(const std::string& parent, std::string_view name) {
    std::string key = parent;
    key += '\0';
    key += name;
    LowerCp1252InPlace(key);
    return key;
}

bool IsFile(const EntryLookup& lookup) {
    return lookup.entry && lookup.entry->type == EntryType::kFile;
}

}  // namespace

std::string JoinHostPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder == "/") return "/" + name;
    return folder + "/" + name;
}

ResolvedPath CaseBlindResolver::Resolve(std::string_view path) {
    return ResolveAs(path, Lookup::kName);
}

ResolvedPath CaseBlindResolver::ResolveNewName(std::string_view path) {
    return ResolveAs(path, Lookup::kNewName);
}

ResolvedPath CaseBlindResolver::ResolveAs(std::string_view path, Lookup lookup) {
    const std::string normal = NormalizeSeparators(path);
    if (normal == "/") return ResolvedPath{normal, normal, normal, true, EntryType::kFolder};
    ResolvedPath resolved;
    std::string folder_text;
    SplitLast(normal, folder_text, resolved.name);
    const ResolvedFolder folder = ResolveFolder(folder_text);
    resolved.folder = folder.host;
    EntryLookup real = FindEntry(resolved.folder, resolved.name, lookup);
    // A file is never a folder resolved before; anything else may be, in
    // another case, and then that one is meant.
    if (!folder.unsure && !IsFile(real)) {
        if (const ResolvedEntry* before = FolderResolvedBefore(resolved.folder, resolved.name)) {
            real = EntryLookup{*before, false};
        } else if (real.entry) {
            NoteFolderResolved(resolved.folder, resolved.name, *real.entry);
        }
    }
    if (real.entry) {
        resolved.name = std::move(real.entry->name);
        resolved.type = real.entry->type;
        resolved.found = true;
    }
    resolved.unsure = !resolved.found && (folder.unsure || real.unsure);
    resolved.host = JoinHostPath(resolved.folder, resolved.name);
    return resolved;
}

CaseBlindResolver::ResolvedFolder CaseBlindResolver::ResolveFolder(const std::string& text) {
    if (text.empty() || text == "/") return ResolvedFolder{text, false};
    if (auto cached = folders_.find(text); cached != folders_.end()) {
        return ResolvedFolder{cached->second, false};
    }
    std::string parent_text;
    std::string name;
    SplitLast(text, parent_text, name);
    const ResolvedFolder parent = ResolveFolder(parent_text);
    EntryLookup real;
    if (const ResolvedEntry* before = FolderResolvedBefore(parent.host, name)) {
        real.entry = *before;
    } else {
        real = FindEntry(parent.host, name, Lookup::kFolderOnTheWay);
    }
    if (!real.entry) {
        return ResolvedFolder{JoinHostPath(parent.host, name), parent.unsure || real.unsure};
    }
    std::string host = JoinHostPath(parent.host, real.entry->name);
    // Only a folder that was surely found is kept: a missing one is looked
    // for again.
    if (!parent.unsure) {
        NoteFolderResolved(parent.host, name, *real.entry);
        folders_.emplace(text, host);
    }
    return ResolvedFolder{std::move(host), parent.unsure};
}

EntryLookup CaseBlindResolver::FindEntry(const std::string& folder, const std::string& name,
                                         Lookup lookup) {
    if (name.empty()) return EntryLookup{};
    // No listing holds these two.
    if (name == "." || name == "..") return EntryByLstat(folder, name);
    // A folder on the way is listed only when its exact name is missing, so
    // that the folders above the game's are not all read.
    FolderListing* listing =
        lookup == Lookup::kFolderOnTheWay ? ListingIfRead(folder) : ListingOf(folder);
    if (listing != nullptr) {
        if (const auto listed = listing->Find(name); listed && listed->name == name) {
            return EntryLookup{ResolvedEntry{name, listed->type}, false};
        }
    }
    // A listing may miss an exact name made since it was read; the disk is
    // asked, except for a new name, which the no-replace call refuses there.
    bool unsure = false;
    if (lookup != Lookup::kNewName) {
        EntryLookup exact = EntryByLstat(folder, name);
        if (exact.entry) {
            NoteCreated(folder, name, exact.entry->type);
            return exact;
        }
        unsure = exact.unsure;
    }
    if (listing == nullptr && lookup == Lookup::kFolderOnTheWay) listing = ListingOf(folder);
    // Without a listing no case variant can be ruled out.
    if (listing == nullptr) return EntryLookup{std::nullopt, true};
    // The exact name is missing: the first of its case variants, if any.
    const auto variant = listing->Find(name);
    if (!variant) return EntryLookup{std::nullopt, unsure};
    return EntryLookup{ResolvedEntry{std::string(variant->name), variant->type}, false};
}

const ResolvedEntry* CaseBlindResolver::FolderResolvedBefore(const std::string& parent,
                                                             std::string_view name) const {
    if (folders_by_lowered_name_.empty()) return nullptr;
    const auto found = folders_by_lowered_name_.find(LoweredKey(parent, name));
    return found == folders_by_lowered_name_.end() ? nullptr : &found->second;
}

void CaseBlindResolver::NoteFolderResolved(const std::string& parent, std::string_view name,
                                           const ResolvedEntry& entry) {
    folders_by_lowered_name_.emplace(LoweredKey(parent, name), entry);
}

FolderListing* CaseBlindResolver::ListingOf(const std::string& folder) {
    auto cached = listings_.find(folder);
    if (cached == listings_.end()) cached = listings_.emplace(folder, ReadListing(folder)).first;
    return cached->second ? &*cached->second : nullptr;
}

FolderListing* CaseBlindResolver::ListingIfRead(const std::string& folder) {
    const auto cached = listings_.find(folder);
    if (cached == listings_.end() || !cached->second) return nullptr;
    return &*cached->second;
}

void CaseBlindResolver::NoteCreated(const std::string& folder, const std::string& name,
                                    EntryType type) {
    const auto cached = listings_.find(folder);
    if (cached == listings_.end() || !cached->second) return;
    // A listing that cannot take the name would lie; the folder is asked by
    // exact name from now on.
    if (!cached->second->Add(name, type)) cached->second.reset();
}

void CaseBlindResolver::NoteRemoved(const std::string& folder, const std::string& name) {
    const auto cached = listings_.find(folder);
    if (cached != listings_.end() && cached->second) cached->second->Remove(name);
}

void CaseBlindResolver::Forget() {
    listings_.clear();
    folders_.clear();
    folders_by_lowered_name_.clear();
}

}  // namespace stowfold::posix
