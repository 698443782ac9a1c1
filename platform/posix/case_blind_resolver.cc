#include "platform/posix/case_blind_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/posix/cp1252_text.h"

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

}  // namespace

std::string JoinHostPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder == "/") return "/" + name;
    return folder + "/" + name;
}

std::size_t CaseBlindResolver::LoweredHash::operator()(const std::string& name) const {
    // FNV-1a over the lowered bytes.
    std::size_t hash = 14695981039346656037ull;
    for (char byte : name) {
        hash ^= static_cast<unsigned char>(LowerCp1252(byte));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool CaseBlindResolver::LoweredEqual::operator()(const std::string& a, const std::string& b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerCp1252(a[i]) != LowerCp1252(b[i])) return false;
    }
    return true;
}

ResolvedPath CaseBlindResolver::Resolve(std::string_view path) {
    const std::string normal = NormalizeSeparators(path);
    ResolvedPath resolved;
    if (normal == "/") {
        resolved.host = resolved.folder = resolved.name = "/";
        resolved.found = true;
        return resolved;
    }
    std::string folder_text;
    SplitLast(normal, folder_text, resolved.name);
    resolved.folder = ResolveFolder(folder_text);
    if (auto real = FindEntry(resolved.folder, resolved.name)) {
        resolved.name = std::move(*real);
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
    const auto real = FindEntry(parent, name);
    std::string host = JoinHostPath(parent, real ? *real : name);
    // Only a folder that was found is kept: a missing one is looked for again.
    if (real) folders_.emplace(text, host);
    return host;
}

std::optional<std::string> CaseBlindResolver::FindEntry(const std::string& folder,
                                                        const std::string& name) {
    if (name.empty()) return std::nullopt;
    struct stat info;
    if (lstat(JoinHostPath(folder, name).c_str(), &info) == 0) return name;
    if (name == "." || name == "..") return std::nullopt;
    Listing* listing = ListingOf(folder);
    if (listing == nullptr) return std::nullopt;
    const auto [first, last] = listing->equal_range(name);
    if (first == last) return std::nullopt;
    const std::string* earliest = &*first;
    for (auto it = first; it != last; ++it) {
        if (*it < *earliest) earliest = &*it;
    }
    return *earliest;
}

CaseBlindResolver::Listing* CaseBlindResolver::ListingOf(const std::string& folder) {
    if (auto cached = listings_.find(folder); cached != listings_.end()) return &cached->second;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (dir == nullptr) return nullptr;
    Listing listing;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") listing.insert(name);
    }
    return &listings_.emplace(folder, std::move(listing)).first->second;
}

void CaseBlindResolver::NoteCreated(const std::string& folder, const std::string& name) {
    const auto cached = listings_.find(folder);
    if (cached == listings_.end()) return;
    Listing& listing = cached->second;
    const auto [first, last] = listing.equal_range(name);
    for (auto it = first; it != last; ++it) {
        if (*it == name) return;
    }
    listing.insert(name);
}

void CaseBlindResolver::NoteRemoved(const std::string& folder, const std::string& name) {
    const auto cached = listings_.find(folder);
    if (cached == listings_.end()) return;
    Listing& listing = cached->second;
    const auto [first, last] = listing.equal_range(name);
    for (auto it = first; it != last; ++it) {
        if (*it == name) {
            listing.erase(it);
            return;
        }
    }
}

void CaseBlindResolver::Forget() {
    listings_.clear();
    folders_.clear();
}

}  // namespace stowfold::posix
