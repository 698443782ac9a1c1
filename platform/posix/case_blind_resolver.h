#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace stowfold::posix {

// Where a program path lands on the host.
struct ResolvedPath {
    std::string host;    // the whole path, "/"-separated, as it exists on the host
    std::string folder;  // its folder on the host ("" for the current folder)
    std::string name;    // its last name as found, or as given when none matched
    bool found = false;  // an entry of that name, in some case, exists
};

// Maps program paths (either separator) onto host paths, resolving each name
// without regard to case by the Windows-1252 table: a name that exists as
// written is taken; otherwise the folder is listed once and the first of its
// case variants in byte order is taken. Listings and resolved folders are
// kept until Forget(); the owner reports its own creations and removals so
// that the listings stay true.
class CaseBlindResolver final {
  public:
    ResolvedPath Resolve(std::string_view path);

    // `name` now exists in / is gone from the host folder `folder`.
    void NoteCreated(const std::string& folder, const std::string& name);
    void NoteRemoved(const std::string& folder, const std::string& name);

    void Forget();

  private:
    struct LoweredHash {
        std::size_t operator()(const std::string& name) const;
    };
    struct LoweredEqual {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    // The names of one folder, found by their lowered form.
    using Listing = std::unordered_multiset<std::string, LoweredHash, LoweredEqual>;

    std::string ResolveFolder(const std::string& text);
    std::optional<std::string> FindEntry(const std::string& folder, const std::string& name);
    Listing* ListingOf(const std::string& folder);

    std::unordered_map<std::string, Listing> listings_;
    std::unordered_map<std::string, std::string> folders_;
};

// The host path of `name` in the host folder `folder`.
std::string JoinHostPath(const std::string& folder, const std::string& name);

}  // namespace stowfold::posix
