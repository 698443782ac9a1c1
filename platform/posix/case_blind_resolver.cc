#include "platform/posix/case_blind_resolver.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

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
std::optional<FolderListing> ReadListing(const std::string& folder) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (dir == nullptr) return std::nullopt;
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

std::optional<ResolvedEntry> EntryByLstat(const std::string& folder, const std::string& name) {
    struct stat info;
    if (lstat(JoinHostPath(folder, name).c_str(), &info) != 0) return std::nullopt;
    return ResolvedEntry{name, TypeOfMode(info.st_mode)};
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
    resolved.folder = ResolveFolder(folder_text);
    if (auto real = FindEntry(resolved.folder, resolved.name, lookup)) {
        resolved.name = std::move(real->name);
        resolved.type = real->type;
        resolved.found = true;
    }
    resolved.host = JoinHostPath(resolved.folder, resolved.name);
    return resolved;
}

std::string CaseBlindResolver::ResolveFolder(const std::string& text) {
    if (text.empty() || text == "/") return text;
    if (auto cached = folders_.find(text); cached != folders_.end()) return cached->second;
    std::string parent_text;
    std::string name;
    SplitLast(text, parent_text, name);
    const std::string parent = ResolveFolder(parent_text);
    const auto real = FindEntry(parent, name, Lookup::kFolderOnTheWay);
    std::string host = JoinHostPath(parent, real ? real->name : name);
    // Only a folder that was found is kept: a missing one is looked for again.
    if (real) folders_.emplace(text, host);
    return host;
}

std::optional<ResolvedEntry> CaseBlindResolver::FindEntry(const std::string& folder,
                                                          const std::string& name, Lookup lookup) {
    if (name.empty()) return std::nullopt;
    // No listing holds these two.
    if (name == "." || name == "..") return EntryByLstat(folder, name);
    // A folder on the way is listed only when its exact name is missing, so
    // that the folders above the game's are not all read.
    FolderListing* listing =
        lookup == Lookup::kFolderOnTheWay ? ListingIfRead(folder) : ListingOf(folder);
    if (listing != nullptr) {
        if (const auto listed = listing->Find(name); listed && listed->name == name) {
            return ResolvedEntry{name, listed->type};
        }
    }
    // A listing may miss an exact name made since it was read; the disk is
    // asked, except for a new name, which the no-replace call refuses there.
    if (lookup != Lookup::kNewName) {
        if (auto exact = EntryByLstat(folder, name)) {
            NoteCreated(folder, name, exact->type);
            return exact;
        }
    }
    if (listing == nullptr && lookup == Lookup::kFolderOnTheWay) listing = ListingOf(folder);
    if (listing == nullptr) return std::nullopt;
    // The exact name is missing: the first of its case variants, if any.
    const auto variant = listing->Find(name);
    if (!variant) return std::nullopt;
    return ResolvedEntry{std::string(variant->name), variant->type};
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
}

}  // namespace stowfold::posix
