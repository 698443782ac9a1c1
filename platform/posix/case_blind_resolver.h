#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/posix/folder_listing.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/system_calls.h"

namespace stowfold::posix {

struct FolderRecord;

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
    // The resolver's record of `folder`, valid until the resolver forgets,
    // and which of the resolver's spans between forgettings that was. A
    // lookup into a buffer reuses the folder text it holds when it lands in
    // the same folder again, so a caller reads these fields and does not
    // write them.
    FolderRecord* record = nullptr;
    std::uint64_t generation = 0;
    // The listing's hash of `name` when the lookup took it, so that noting
    // a change of the entry does not take it again.
    std::optional<std::uint64_t> name_hash;
};

// An entry found in a host folder, under its own name.
struct ResolvedEntry {
    std::string name;
    EntryType type;
};

// What is known of one host folder.
struct FolderRecord {
    bool listing_read = false;
    // Read on first use, into one of these two; neither when it cannot
    // be read, so that it is not read again for every name asked in it.
    std::optional<FolderListing> listing;
    std::optional<FolderFingerprints> fingerprints;
    // Read again for its names: never turned into fingerprints again.
    bool keeps_names = false;
    // Beside fingerprints: every entry of each lowered name that was
    // asked in a case the disk lacks, found by reading the folder again.
    FolderListing variants;
    int variant_readings = 0;
    // Its subfolders resolved before, under their lowered names, so that
    // a case twin is never taken second.
    std::unordered_map<std::string, ResolvedEntry> subfolders;
    // The folder above this one, null at the top of a path; the entries
    // of this folder are named from it by their host paths' tails from
    // `tail_offset` on ("Cache/K1.uxx").
    FolderRecord* parent = nullptr;
    std::size_t tail_offset = 0;
    // This folder held open, once an entry is named from it, until the
    // resolver forgets; `unopened` when it could not be opened.
    UniqueFd fd;
    bool unopened = false;
};

// The two ends of a move without replacing as the listings of their
// folders told them (CaseBlindResolver::ListedMoveEnds). The buffers are
// reused from one move to the next, so that a run's moves allocate nothing
// once they have grown.
struct ListedMove {
    struct End {
        std::string host;             // the whole host path
        std::size_t name_offset = 0;  // where its last name starts in `host`
        // The program's text of the folder, which paths in it start with;
        // its record, as in ResolvedPath.
        std::string folder_text;
        FolderRecord* record = nullptr;
        std::uint64_t generation = 0;
        std::uint64_t name_hash = 0;  // the listing's hash of the last name
        std::string_view name() const { return std::string_view(host).substr(name_offset); }
    };
    End source;
    // A run moves into a few folders: each keeps an end of its own, whose
    // host path's folder part stays written.
    std::array<End, 8> targets;
    std::size_t target_index = 0;
    std::size_t next_target = 0;
    // Where the source is in its folder's listing.
    std::size_t source_slot = 0;

    const End& target() const { return targets[target_index]; }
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
//
// A run asks for names in a handful of folders again and again, so the
// folders resolved last are recognized by their text alone, and the
// overloads that fill a caller's ResolvedPath reuse its buffers: such a
// lookup allocates nothing once the buffers have grown.
//
// A folder of more than `names_kept` names (the Cache folder of a large
// game) is kept as FolderFingerprints instead: a name it may hold is asked
// of the disk by its exact spelling, and one that is missing so while the
// fingerprints match makes the folder be read again for the entries of that
// name in any case, since only names can tell a case variant from another
// name; after a few such readings the folder keeps all its names.
class CaseBlindResolver final {
  public:
    // About 6 MB of names at most. A folder of more costs a system call
    // for each name asked that it may hold, so up to this size the lookups
    // of a run's packages cost none.
    static constexpr std::size_t kNamesKept = std::size_t{1} << 17;

    explicit CaseBlindResolver(std::size_t names_kept = kNamesKept) : names_kept_(names_kept) {}

    ResolvedPath Resolve(std::string_view path);
    void Resolve(std::string_view path, ResolvedPath& into);
    // As Resolve, for the target of a move without replacing: an exact name
    // that the listing lacks is taken as missing without asking the disk,
    // since the no-replace call itself refuses it if it is there.
    ResolvedPath ResolveNewName(std::string_view path);
    void ResolveNewName(std::string_view path, ResolvedPath& into);
    // ResolveNewName(path).found || .unsure: whether a move without
    // replacing to `path` would be refused, told from a recent folder's
    // listing without filling a buffer where it can; `scratch` takes the
    // lookup where it cannot.
    bool NewNameTaken(std::string_view path, ResolvedPath& scratch);

    // What the listings of a move's two folders, both resolved before, tell
    // of a move without replacing, with one probe of each.
    enum class MoveAnswer {
        kFree,   // the source is a file listed under exactly its spelling, and
                 // no entry has the target's name in any case
        kTaken,  // the same source, and an entry has the target's name in some
                 // case: the move is refused
        kAsk,    // anything else, which Resolve and ResolveNewName answer
    };
    // The common move of a run, told as Resolve(from) and
    // ResolveNewName(to) would tell it; when kFree, `move` holds both ends
    // for PlaceOf and NoteMoved. A folder is told by its text alone when
    // `move` met it before, else it must be a recent one.
    MoveAnswer ListedMoveEnds(std::string_view from, std::string_view to, ListedMove& move);
    // The move that ListedMoveEnds found free was made.
    void NoteMoved(const ListedMove& move);

    // `name` now exists as a `type` in / is gone from the host folder `folder`.
    void NoteCreated(std::string_view folder, std::string_view name, EntryType type);
    void NoteRemoved(std::string_view folder, std::string_view name);
    // The same for the entry a lookup resolved, without finding its folder
    // again.
    void NoteCreated(const ResolvedPath& path, EntryType type);
    void NoteRemoved(const ResolvedPath& path);

    // The resolved entry for the calls that take a folder: named from the
    // folder above its own, which the resolver opens on first use and holds
    // until it forgets, so that the system walks two names, not the whole
    // path; by its whole path when no such folder is held. Naming the
    // entry's own folder by name keeps a folder renamed or replaced
    // meanwhile seen as its path shows it; a change further up (the game
    // folder renamed) is followed. Valid while `path` is unchanged.
    FileAt PlaceOf(const ResolvedPath& path);
    FileAt PlaceOf(const ListedMove::End& end) { return PlaceIn(end.record, end.host); }

    void Forget();

  private:
    enum class Lookup {
        kName,            // the last name of a path: its folder is listed at once
        kNewName,         // the same, without asking the disk for the exact name
        kFolderOnTheWay,  // its parent is listed only when the exact name is missing
    };

    using FolderState = FolderRecord;

    // A program folder text resolved before, with its host folder.
    struct KnownFolder {
        std::string host;
        FolderState* state;
    };
    using KnownFolders = std::unordered_map<std::string, KnownFolder>;

    struct ResolvedFolder {
        std::string_view host;  // valid until the next lookup
        FolderState* state = nullptr;
        bool unsure = false;
    };

    // What a lookup of one name found: the entry (its name valid until the
    // folder's listing next changes), or none, and then whether the folder
    // could prove that the name is missing in every case.
    struct EntryLookup {
        bool found = false;
        std::string_view name;
        EntryType type = EntryType::kFile;
        bool unsure = false;
    };

    void ResolveAs(std::string_view path, Lookup lookup, ResolvedPath& into);
    // The common lookup told by the listing of a recent folder alone: a
    // file of exactly that name, or a new name that no entry has in any
    // case. False, `into` unchanged, for any other; the general way answers.
    bool ResolvedByListing(const KnownFolder& folder, std::string_view name, Lookup lookup,
                           const FolderRecord* held_folder, ResolvedPath& into);
    // Writes a lookup's answer into `into`, whose `folder` already holds
    // the host text of `state`; its `host` starts with it when
    // `same_folder`.
    void Fill(ResolvedPath& into, FolderState& state, bool same_folder, const EntryLookup& entry,
              std::string_view asked, std::optional<std::uint64_t> hash);
    // The end among `ends` whose folder `path` names an entry of, with that
    // entry's name in `name`: the one that was in that folder last, or else
    // `ends[next]` put there (`next` then moves on) when the folder is
    // recent; null when it is not.
    ListedMove::End* EndIn(std::span<ListedMove::End> ends, std::size_t& next,
                           std::string_view path, std::string_view& name) const;
    ResolvedFolder ResolveFolder(std::string_view text);
    const KnownFolder* RecentFolder(std::string_view text) const;
    // The recent folder that `path` names an entry of, written as its own
    // text was, with that entry's name; so a run's names in the folders it
    // uses cost no normalizing pass and no hashing of the folder's text.
    const KnownFolder* InRecentFolder(std::string_view path, std::string_view& name) const;
    void Remember(const KnownFolders::value_type& known);
    EntryLookup FindEntry(FolderState& state, const std::string& folder, std::string_view name,
                          Lookup lookup);
    EntryLookup FindByFingerprint(FolderState& state, const std::string& folder,
                                  std::string_view name, Lookup lookup);
    EntryLookup EntryByLstat(FolderState& state, const std::string& folder,
                             std::string_view name);
    // The folder that `name` in that folder was resolved to before, in
    // whatever case it was asked for then; null when none was.
    const ResolvedEntry* FolderResolvedBefore(FolderState& state, std::string_view name);
    void NoteFolderResolved(FolderState& state, std::string_view name, const EntryLookup& entry);
    FolderState& StateOf(std::string_view folder);
    FolderState* StateIfKnown(std::string_view folder);
    // Reads the folder's listing on first use.
    void ReadOnce(FolderState& state, const std::string& folder);
    // Reads every name of the folder but "." and "..", keeping the names of
    // at most `names_kept_` unless `keep_names`. Neither form when the
    // folder cannot be read whole (a partial listing would hide names) or
    // is too large to hold.
    void Read(FolderState& state, const std::string& folder, bool keep_names);
    // Adds every entry of the folder equal to `name` after lowering to the
    // state's variants; false when the folder cannot be read whole.
    static bool ReadVariants(FolderState& state, const std::string& folder, std::string_view name);
    void NoteRemovedIn(FolderState& state, std::string_view name,
                       std::optional<std::uint64_t> hash = std::nullopt);
    // The record of the host folder `host`, whose parent folder is `parent`
    // at `parent_host` (none for a folder at the top of a path).
    FolderState& StateBelow(const std::string& host, FolderState* parent,
                            std::string_view parent_host);
    // `host_path`, an entry of the folder `state`, as PlaceOf names it.
    FileAt PlaceIn(FolderState* state, const std::string& host_path);
    // Turns a listing grown past `names_kept_` into fingerprints.
    void ThinOut(FolderState& state) const;
    void NoteCreatedIn(FolderState& state, std::string_view name, EntryType type,
                       std::optional<std::uint64_t> hash = std::nullopt);

    std::size_t names_kept_;
    // The name the disk confirmed last in a folder held as fingerprints: a
    // run asks for a package's file several times in a row. Dropped at any
    // change noted in that folder.
    struct ConfirmedName {
        const FolderState* state = nullptr;
        std::string name;
        EntryType type = EntryType::kFile;
    };
    ConfirmedName confirmed_;
    std::unordered_map<std::string, FolderState> states_;
    KnownFolders folders_;
    // The program folders resolved last, found by their texts' last bytes
    // before any hashing of the whole text: each in one of the two slots
    // its last bytes pick, where a later one may take its place. They
    // point into folders_.
    static constexpr std::size_t kRecentFolders = 64;
    struct RecentFolderText {
        const KnownFolders::value_type* known = nullptr;
        // The text's last eight bytes and its size, which tell most other
        // texts apart without reading them.
        std::uint64_t tail = 0;
    };
    static std::uint64_t TailOf(std::string_view text);
    static std::size_t RecentSlot(std::uint64_t tail);
    std::array<RecentFolderText, kRecentFolders> recent_{};
    // Folders are held open up to this many at once; beyond it, entries
    // are named by their whole paths.
    static constexpr std::size_t kHeldFolderLimit = 64;
    std::size_t held_folders_ = 0;
    // Reused buffers: the normalized path, a host path asked of the disk,
    // a map key, and a folder that is not kept.
    std::string normal_;
    std::string probe_path_;
    std::string key_;
    std::string unkept_folder_;
    // The listing's hash of the last name FindEntry asked a listing for.
    std::optional<std::uint64_t> name_hash_;
    // This resolver's span since it last forgot, unique in the process (a
    // buffer filled by one resolver may be given to another); never 0, the
    // generation of a buffer not filled yet.
    static std::uint64_t NextGeneration();
    std::uint64_t generation_ = NextGeneration();
};

// The host path of `name` in the host folder `folder`.
std::string JoinHostPath(std::string_view folder, std::string_view name);
// The same, into `into`, reusing its buffer.
void AssignHostPath(std::string& into, std::string_view folder, std::string_view name);

}  // namespace stowfold::posix
