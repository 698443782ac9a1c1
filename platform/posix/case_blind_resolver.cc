#include "platform/posix/case_blind_resolver.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/posix/cp1252_codec.h"

namespace stowfold::posix {
namespace {

// "/" for both separators, no repeated or trailing separator (a lone "/"
// stays), into `normal`.
void NormalizeSeparators(std::string_view path, std::string& normal) {
    // Written through a plain pointer: the string's own appends would reload
    // its size for every byte of every path asked.
    normal.resize(path.size());
    char* const begin = normal.data();
    char* end = begin;
    for (char byte : path) {
        const char separator_or_byte = byte == '\\' ? '/' : byte;
        if (separator_or_byte == '/' && end != begin && end[-1] == '/') continue;
        *end++ = separator_or_byte;
    }
    if (end - begin > 1 && end[-1] == '/') --end;
    normal.resize(static_cast<std::size_t>(end - begin));
}

// The top bit of each byte of `word` that is zero, and no other bit.
std::uint64_t ZeroBytes(std::uint64_t word) {
    constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
    return ~(((word & kLowBits) + kLowBits) | word) & ~kLowBits;
}

// True iff the path holds no '\\' and no "//": eight bytes at a time, since
// every path asked is looked at so.
bool HasOnlySingleSlashes(std::string_view path) {
    constexpr std::uint64_t kBackslashes = 0x5C5C5C5C5C5C5C5Cull;
    constexpr std::uint64_t kSlashes = 0x2F2F2F2F2F2F2F2Full;
    if (std::endian::native != std::endian::little || path.size() < 8) {
        return path.find('\\') == std::string_view::npos &&
               path.find("//") == std::string_view::npos;
    }
    const auto clean = [&](std::size_t at, std::uint64_t carried) {
        std::uint64_t word;
        std::memcpy(&word, path.data() + at, 8);
        if (ZeroBytes(word ^ kBackslashes) != 0) return std::optional<std::uint64_t>();
        const std::uint64_t slashes = ZeroBytes(word ^ kSlashes);
        if ((slashes & ((slashes << 8) | carried)) != 0) return std::optional<std::uint64_t>();
        return std::optional<std::uint64_t>(slashes >> 56);
    };
    // The mark of a slash that ended the word before, at the first byte.
    std::uint64_t carried = 0;
    std::size_t at = 0;
    for (; at + 8 <= path.size(); at += 8) {
        const std::optional<std::uint64_t> next = clean(at, carried);
        if (!next) return false;
        carried = *next;
    }
    // The last eight bytes again: every pair of bytes before them was in
    // one of the words already looked at.
    return at == path.size() || clean(path.size() - 8, 0).has_value();
}

// The path normalized as above: the path itself when it is so already, as
// the paths the program builds are; else its copy in `normal`.
std::string_view NormalPath(std::string_view path, std::string& normal) {
    if (HasOnlySingleSlashes(path) && (path.size() < 2 || path.back() != '/')) return path;
    NormalizeSeparators(path, normal);
    return normal;
}

std::size_t LastSeparator(std::string_view path) {
#if defined(__GLIBC__)
    const void* last = memrchr(path.data(), '/', path.size());
    return last == nullptr ? std::string_view::npos
                           : static_cast<std::size_t>(static_cast<const char*>(last) - path.data());
#else
    return path.rfind('/');
#endif
}

// Splits a normalized path into its folder text and its last name.
void SplitLast(std::string_view path, std::string_view& folder, std::string_view& name) {
    const auto last = LastSeparator(path);
    if (last == std::string_view::npos) {
        folder = {};
        name = path;
    } else {
        folder = last == 0 ? path.substr(0, 1) : path.substr(0, last);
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

bool SameLowered(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (LowerCp1252(left[i]) != LowerCp1252(right[i])) return false;
    }
    return true;
}

// "." or "..", which name a folder by where it is, not by a listed name;
// the empty name too.
bool IsDotName(std::string_view name) { return name.empty() || name == "." || name == ".."; }

// A folder of fingerprints is read for the variants of this many names
// before it keeps all its names.
constexpr int kVariantReadings = 4;

// The key of a folder among the subfolders resolved before, into `key`.
void AssignLoweredKey(std::string& key, std::string_view name) {
    key.assign(name);
    LowerCp1252InPlace(key);
}

}  // namespace

std::string JoinHostPath(std::string_view folder, std::string_view name) {
    std::string path;
    AssignHostPath(path, folder, name);
    return path;
}

void AssignHostPath(std::string& into, std::string_view folder, std::string_view name) {
    // Sized once and written through a pointer, at less than half the cost
    // of three appends that each check their room: every lookup in another
    // folder than its buffer's last does this.
    const bool separator = !folder.empty() && folder != "/";
    into.resize(folder.size() + (separator ? 1 : 0) + name.size());
    char* out = into.data();
    std::memcpy(out, folder.data(), folder.size());
    out += folder.size();
    if (separator) *out++ = '/';
    std::memcpy(out, name.data(), name.size());
}

ResolvedPath CaseBlindResolver::Resolve(std::string_view path) {
    ResolvedPath resolved;
    ResolveAs(path, Lookup::kName, resolved);
    return resolved;
}

void CaseBlindResolver::Resolve(std::string_view path, ResolvedPath& into) {
    ResolveAs(path, Lookup::kName, into);
}

ResolvedPath CaseBlindResolver::ResolveNewName(std::string_view path) {
    ResolvedPath resolved;
    ResolveAs(path, Lookup::kNewName, resolved);
    return resolved;
}

void CaseBlindResolver::ResolveNewName(std::string_view path, ResolvedPath& into) {
    ResolveAs(path, Lookup::kNewName, into);
}

bool CaseBlindResolver::NewNameTaken(std::string_view path, ResolvedPath& scratch) {
    std::string_view name;
    if (const KnownFolder* recent = InRecentFolder(path, name)) {
        FolderState& state = *recent->state;
        // A name listed in any case is taken; one listed in none is free,
        // unless a folder of that name was resolved before.
        if (state.listing && !IsDotName(name)) {
            if (state.listing->Find(name)) return true;
            if (state.subfolders.empty()) return false;
        }
    }
    ResolveAs(path, Lookup::kNewName, scratch);
    return scratch.found || scratch.unsure;
}

CaseBlindResolver::MoveAnswer CaseBlindResolver::ListedMoveEnds(std::string_view from,
                                                                std::string_view to,
                                                                ListedMove& move) {
    std::string_view source_name;
    std::string_view target_name;
    std::size_t only_source = 0;
    ListedMove::End* const source =
        EndIn(std::span(&move.source, 1), only_source, from, source_name);
    if (source == nullptr) return MoveAnswer::kAsk;
    ListedMove::End* const target = EndIn(move.targets, move.next_target, to, target_name);
    if (target == nullptr) return MoveAnswer::kAsk;
    const FolderState& source_state = *source->record;
    const FolderState& target_state = *target->record;
    if (!source_state.listing || !target_state.listing || IsDotName(source_name) ||
        IsDotName(target_name)) {
        return MoveAnswer::kAsk;
    }
    // As ResolvedByListing: anything but a file under its very name may be
    // a folder resolved before in another case, or a case variant.
    source->name_hash = FolderListing::HashOf(source_name);
    const std::optional<std::size_t> slot =
        source_state.listing->SlotOf(source_name, source->name_hash);
    if (!slot || source_state.listing->TypeInSlot(*slot) != EntryType::kFile) {
        return MoveAnswer::kAsk;
    }
    // Any entry of the target's name, in any case, is what the general way
    // finds too; a name that none has may still be a folder resolved before.
    target->name_hash = FolderListing::HashOf(target_name);
    if (target_state.listing->Find(target_name, target->name_hash)) return MoveAnswer::kTaken;
    if (!target_state.subfolders.empty()) return MoveAnswer::kAsk;
    source->host.resize(source->name_offset);
    source->host.append(source_name);
    target->host.resize(target->name_offset);
    target->host.append(target_name);
    move.source_slot = *slot;
    move.target_index = static_cast<std::size_t>(target - move.targets.data());
    return MoveAnswer::kFree;
}

ListedMove::End* CaseBlindResolver::EndIn(std::span<ListedMove::End> ends, std::size_t& next,
                                          std::string_view path, std::string_view& name) const {
    for (ListedMove::End& end : ends) {
        const std::string& folder = end.folder_text;
        if (end.generation != generation_ || path.size() <= folder.size() + 1 ||
            path[folder.size()] != '/' || std::memcmp(path.data(), folder.data(), folder.size())) {
            continue;
        }
        name = path.substr(folder.size() + 1);
        // As InRecentFolder: a name that holds a separator is no entry's.
        if (std::memchr(name.data(), '/', name.size()) != nullptr ||
            std::memchr(name.data(), '\\', name.size()) != nullptr) {
            return nullptr;
        }
        return &end;
    }
    const KnownFolder* known = InRecentFolder(path, name);
    if (known == nullptr) return nullptr;
    ListedMove::End& end = ends[next];
    next = (next + 1) % ends.size();
    end.folder_text.assign(path.substr(0, path.size() - name.size() - 1));
    AssignHostPath(end.host, known->host, name);
    end.name_offset = end.host.size() - name.size();
    end.record = known->state;
    end.generation = generation_;
    return &end;
}

void CaseBlindResolver::NoteMoved(const ListedMove& move) {
    // As NoteRemovedIn and NoteCreatedIn, the source's entry found where
    // ListedMoveEnds left it: nothing has changed its listing since.
    FolderState& source_folder = *move.source.record;
    if (confirmed_.state == &source_folder) confirmed_.state = nullptr;
    source_folder.listing->RemoveSlot(move.source_slot);
    const ListedMove::End& target = move.target();
    NoteCreatedIn(*target.record, target.name(), EntryType::kFile, target.name_hash);
}

void CaseBlindResolver::ResolveAs(std::string_view path, Lookup lookup, ResolvedPath& into) {
    // The folder the buffer's last lookup landed in, whose host text its
    // `folder` and the start of its `host` still hold.
    const FolderRecord* held_folder = into.generation == generation_ ? into.record : nullptr;
    // Both views stay on the caller's path or on normal_, which nothing
    // below changes.
    std::string_view name;
    ResolvedFolder folder;
    if (const KnownFolder* recent = InRecentFolder(path, name)) {
        if (ResolvedByListing(*recent, name, lookup, held_folder, into)) return;
        folder = ResolvedFolder{recent->host, recent->state, false};
    } else {
        const std::string_view normal = NormalPath(path, normal_);
        if (normal == "/") {
            into.host.assign(1, '/');
            into.folder.assign(1, '/');
            into.name.assign(1, '/');
            into.found = true;
            into.type = EntryType::kFolder;
            into.unsure = false;
            into.record = nullptr;
            return;
        }
        std::string_view folder_text;
        SplitLast(normal, folder_text, name);
        folder = ResolveFolder(folder_text);
    }
    const bool same_folder = held_folder == folder.state;
    into.record = nullptr;
    if (!same_folder) into.folder.assign(folder.host);
    name_hash_.reset();
    EntryLookup real = FindEntry(*folder.state, into.folder, name, lookup);
    // A file is never a folder resolved before; anything else may be, in
    // another case, and then that one is meant.
    if (!folder.unsure && !(real.found && real.type == EntryType::kFile)) {
        if (const ResolvedEntry* before = FolderResolvedBefore(*folder.state, name)) {
            real = EntryLookup{true, before->name, before->type, false};
        } else if (real.found) {
            NoteFolderResolved(*folder.state, name, real);
        }
    }
    if (!real.found) real.unsure = folder.unsure || real.unsure;
    // Every name equal to the one asked after lowering has its hash.
    Fill(into, *folder.state, same_folder, real, name, name_hash_);
}

bool CaseBlindResolver::ResolvedByListing(const KnownFolder& folder, std::string_view name,
                                          Lookup lookup, const FolderRecord* held_folder,
                                          ResolvedPath& into) {
    FolderState& state = *folder.state;
    if (!state.listing || IsDotName(name)) return false;
    const std::uint64_t hash = FolderListing::HashOf(name);
    const std::optional<ListedEntry> listed = state.listing->Find(name, hash);
    if (listed) {
        // Anything but a file may be a folder resolved before in another
        // case, which the general way looks for.
        if (listed->type != EntryType::kFile || listed->name != name) return false;
    } else if (lookup != Lookup::kNewName || !state.subfolders.empty()) {
        // Not in the listing in any case: only a new name needs no asking of
        // the disk, unless a folder of that name was resolved before.
        return false;
    }
    const bool same_folder = held_folder == &state;
    into.record = nullptr;
    if (!same_folder) into.folder.assign(folder.host);
    const EntryLookup entry =
        listed ? EntryLookup{true, name, EntryType::kFile, false} : EntryLookup{};
    Fill(into, state, same_folder, entry, name, hash);
    return true;
}

void CaseBlindResolver::Fill(ResolvedPath& into, FolderState& state, bool same_folder,
                             const EntryLookup& entry, std::string_view asked,
                             std::optional<std::uint64_t> hash) {
    // A record stands for one host folder until the resolver forgets.
    into.record = &state;
    into.generation = generation_;
    into.name_hash = hash;
    into.found = entry.found;
    into.name.assign(entry.found ? entry.name : asked);
    into.type = entry.found ? entry.type : EntryType::kFile;
    into.unsure = !entry.found && entry.unsure;
    if (same_folder) {
        // Only the name after the folder's text changes.
        into.host.resize(into.folder.size() + (into.folder.empty() || into.folder == "/" ? 0 : 1));
        into.host.append(into.name);
    } else {
        AssignHostPath(into.host, into.folder, into.name);
    }
}

CaseBlindResolver::ResolvedFolder CaseBlindResolver::ResolveFolder(std::string_view text) {
    if (const KnownFolder* recent = RecentFolder(text)) {
        return ResolvedFolder{recent->host, recent->state, false};
    }
    key_.assign(text);
    if (const auto cached = folders_.find(key_); cached != folders_.end()) {
        Remember(*cached);
        return ResolvedFolder{cached->second.host, cached->second.state, false};
    }
    if (text.empty() || text == "/") {
        FolderState* state = &StateOf(text);
        const auto& known =
            *folders_.emplace(std::string(text), KnownFolder{std::string(text), state}).first;
        Remember(known);
        return ResolvedFolder{known.second.host, known.second.state, false};
    }
    std::string_view parent_text;
    std::string_view name;
    SplitLast(text, parent_text, name);
    const ResolvedFolder parent = ResolveFolder(parent_text);
    // The parent's host may be the unkept folder, which is written below.
    const std::string parent_host(parent.host);
    EntryLookup real;
    if (const ResolvedEntry* before = FolderResolvedBefore(*parent.state, name)) {
        real = EntryLookup{true, before->name, before->type, false};
    } else {
        real = FindEntry(*parent.state, parent_host, name, Lookup::kFolderOnTheWay);
    }
    if (!real.found) {
        AssignHostPath(unkept_folder_, parent_host, name);
        return ResolvedFolder{unkept_folder_,
                              &StateBelow(unkept_folder_, parent.state, parent_host),
                              parent.unsure || real.unsure};
    }
    std::string host = JoinHostPath(parent_host, real.name);
    // Only a folder that was surely found is kept: a missing one is looked
    // for again.
    if (parent.unsure) {
        unkept_folder_ = std::move(host);
        return ResolvedFolder{unkept_folder_,
                              &StateBelow(unkept_folder_, parent.state, parent_host), true};
    }
    NoteFolderResolved(*parent.state, name, real);
    FolderState* state = &StateBelow(host, parent.state, parent_host);
    const auto& known =
        *folders_.emplace(std::string(text), KnownFolder{std::move(host), state}).first;
    Remember(known);
    return ResolvedFolder{known.second.host, state, false};
}

const CaseBlindResolver::KnownFolder* CaseBlindResolver::InRecentFolder(
    std::string_view path, std::string_view& name) const {
    const std::size_t last = LastSeparator(path);
    // The root and the current folder are left to the general way.
    if (last == std::string_view::npos || last < 2 || last + 1 == path.size()) return nullptr;
    // A folder's text is normal, so the path is iff the name after it holds
    // no other separator.
    name = path.substr(last + 1);
    if (name.find('\\') != std::string_view::npos) return nullptr;
    return RecentFolder(path.substr(0, last));
}

const CaseBlindResolver::KnownFolder* CaseBlindResolver::RecentFolder(std::string_view text) const {
    const std::uint64_t tail = TailOf(text);
    const std::size_t slot = RecentSlot(tail);
    const auto holds = [&](const RecentFolderText& recent) {
        return recent.tail == tail && recent.known != nullptr && recent.known->first == text;
    };
    if (holds(recent_[slot])) return &recent_[slot].known->second;
    if (holds(recent_[slot ^ 1])) return &recent_[slot ^ 1].known->second;
    return nullptr;
}

void CaseBlindResolver::Remember(const KnownFolders::value_type& known) {
    // Either slot of the pair; the second when the first is taken, so that
    // two folders whose last bytes pick one pair are both kept.
    const std::uint64_t tail = TailOf(known.first);
    const std::size_t slot = RecentSlot(tail);
    const bool first_free = recent_[slot].known == nullptr || recent_[slot].known == &known;
    recent_[first_free ? slot : slot ^ 1] = RecentFolderText{&known, tail};
}

std::size_t CaseBlindResolver::RecentSlot(std::uint64_t tail) {
    static_assert(std::has_single_bit(kRecentFolders));
    constexpr int kSlotBits = std::countr_zero(kRecentFolders);
    return static_cast<std::size_t>((tail * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

std::uint64_t CaseBlindResolver::TailOf(std::string_view text) {
    // Folders of one run share their beginnings and differ at their ends.
    std::uint64_t tail = 0;
    if (text.size() >= 8) {
        std::memcpy(&tail, text.data() + text.size() - 8, 8);
    } else {
        std::memcpy(&tail, text.data(), text.size());
    }
    return tail ^ text.size();
}

CaseBlindResolver::EntryLookup CaseBlindResolver::FindEntry(FolderState& state,
                                                            const std::string& folder,
                                                            std::string_view name, Lookup lookup) {
    if (name.empty()) return EntryLookup{};
    // No listing holds these two.
    if (IsDotName(name)) return EntryByLstat(state, folder, name);
    // A folder on the way is listed only when its exact name is missing, so
    // that the folders above the game's are not all read.
    if (lookup != Lookup::kFolderOnTheWay) ReadOnce(state, folder);
    if (state.fingerprints) return FindByFingerprint(state, folder, name, lookup);
    FolderListing* listing = state.listing ? &*state.listing : nullptr;
    std::optional<ListedEntry> listed;
    if (listing != nullptr) {
        name_hash_ = FolderListing::HashOf(name);
        listed = listing->Find(name, *name_hash_);
        if (listed && listed->name == name) return EntryLookup{true, name, listed->type, false};
    }
    // A listing may miss an exact name made since it was read; the disk is
    // asked, except for a new name, which the no-replace call refuses there.
    bool unsure = false;
    if (lookup != Lookup::kNewName) {
        const EntryLookup exact = EntryByLstat(state, folder, name);
        if (exact.found) {
            NoteCreatedIn(state, name, exact.type, name_hash_);
            return exact;
        }
        unsure = exact.unsure;
    }
    if (!state.listing_read) {
        ReadOnce(state, folder);
        if (state.fingerprints) return FindByFingerprint(state, folder, name, lookup);
        listing = state.listing ? &*state.listing : nullptr;
        if (listing != nullptr) {
            name_hash_ = FolderListing::HashOf(name);
            listed = listing->Find(name, *name_hash_);
        }
    }
    // Without a listing no case variant can be ruled out.
    if (listing == nullptr) return EntryLookup{false, {}, EntryType::kFile, true};
    // The exact name is missing: the first of its case variants, if any.
    if (!listed) return EntryLookup{false, {}, EntryType::kFile, unsure};
    return EntryLookup{true, listed->name, listed->type, false};
}

CaseBlindResolver::EntryLookup CaseBlindResolver::FindByFingerprint(FolderState& state,
                                                                    const std::string& folder,
                                                                    std::string_view name,
                                                                    Lookup lookup) {
    const bool may_hold = state.fingerprints->MayHold(name);
    // No entry in any case: as a listing that lacks the name.
    if (!may_hold && lookup == Lookup::kNewName) return EntryLookup{};
    if (may_hold && confirmed_.state == &state && confirmed_.name == name) {
        return EntryLookup{true, confirmed_.name, confirmed_.type, false};
    }
    const EntryLookup exact = EntryByLstat(state, folder, name);
    if (exact.found) {
        // Made since the reading; a matching fingerprint may be this name's.
        if (!may_hold) state.fingerprints->Add(name);
        confirmed_.state = &state;
        confirmed_.name.assign(name);
        confirmed_.type = exact.type;
        return exact;
    }
    if (!may_hold) return EntryLookup{false, {}, EntryType::kFile, exact.unsure};
    // A case variant, or another name of the same fingerprint: only the
    // names can tell.
    std::optional<ListedEntry> variant = state.variants.Find(name);
    if (!variant && state.variant_readings < kVariantReadings) {
        ++state.variant_readings;
        if (!ReadVariants(state, folder, name))
            return EntryLookup{false, {}, EntryType::kFile, true};
        variant = state.variants.Find(name);
        if (!variant) return EntryLookup{false, {}, EntryType::kFile, exact.unsure};
    }
    if (variant) return EntryLookup{true, variant->name, variant->type, false};
    // Many names asked in cases the disk lacks: the folder keeps its names
    // from now on, so that each costs no reading.
    Read(state, folder, true);
    if (!state.listing) return EntryLookup{false, {}, EntryType::kFile, true};
    const std::optional<ListedEntry> listed = state.listing->Find(name);
    if (!listed) return EntryLookup{false, {}, EntryType::kFile, exact.unsure};
    return EntryLookup{true, listed->name, listed->type, false};
}

// The disk asked for one exact name. Unsure when it cannot say (no
// permission, an I/O error) rather than that the name is missing.
CaseBlindResolver::EntryLookup CaseBlindResolver::EntryByLstat(FolderState& state,
                                                               const std::string& folder,
                                                               std::string_view name) {
    AssignHostPath(probe_path_, folder, name);
    const FileAt place = PlaceIn(&state, probe_path_);
    struct stat info;
    int result = fstatat(place.folder, place.name, &info, AT_SYMLINK_NOFOLLOW);
    // A folder further up replaced since it was opened: its path tells.
    if (result != 0 && errno == ENOENT && place.InHeldFolder()) {
        result = lstat(probe_path_.c_str(), &info);
    }
    if (result == 0) {
        return EntryLookup{true, name, TypeOfMode(info.st_mode), false};
    }
    return EntryLookup{false, {}, EntryType::kFile, errno != ENOENT && errno != ENOTDIR};
}

const ResolvedEntry* CaseBlindResolver::FolderResolvedBefore(FolderState& state,
                                                             std::string_view name) {
    if (state.subfolders.empty()) return nullptr;
    AssignLoweredKey(key_, name);
    const auto found = state.subfolders.find(key_);
    return found == state.subfolders.end() ? nullptr : &found->second;
}

void CaseBlindResolver::NoteFolderResolved(FolderState& state, std::string_view name,
                                           const EntryLookup& entry) {
    AssignLoweredKey(key_, name);
    state.subfolders.emplace(key_, ResolvedEntry{std::string(entry.name), entry.type});
}

CaseBlindResolver::FolderState& CaseBlindResolver::StateOf(std::string_view folder) {
    key_.assign(folder);
    return states_[key_];
}

CaseBlindResolver::FolderState* CaseBlindResolver::StateIfKnown(std::string_view folder) {
    for (const RecentFolderText& recent : recent_) {
        if (recent.known != nullptr && recent.known->second.host == folder) {
            return recent.known->second.state;
        }
    }
    key_.assign(folder);
    const auto found = states_.find(key_);
    return found == states_.end() ? nullptr : &found->second;
}

void CaseBlindResolver::ReadOnce(FolderState& state, const std::string& folder) {
    if (!state.listing_read) Read(state, folder, false);
}

void CaseBlindResolver::Read(FolderState& state, const std::string& folder, bool keep_names) {
    state.listing_read = true;
    state.keeps_names = keep_names;
    state.listing.reset();
    state.fingerprints.reset();
    state.variants = FolderListing();
    state.variant_readings = 0;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (dir == nullptr) {
        // A folder that is not there lists no name: every name is surely
        // missing.
        if (errno == ENOENT || errno == ENOTDIR) state.listing.emplace();
        return;
    }
    FolderListing::Builder listing;
    FolderFingerprints fingerprints;
    bool thinned = false;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (thinned) {
            fingerprints.Add(name);
            continue;
        }
        // An entry removed between the listing and its stat is simply gone.
        const std::optional<EntryType> type = TypeOfEntry(dir.get(), *entry);
        if (type && !listing.Add(name, *type)) return;
        if (!keep_names && listing.size() > names_kept_) {
            listing.ForEachName([&](std::string_view kept) { fingerprints.Add(kept); });
            listing = FolderListing::Builder();
            thinned = true;
        }
    }
    if (errno != 0) return;
    if (thinned) {
        state.fingerprints.emplace(std::move(fingerprints));
    } else {
        state.listing.emplace(std::move(listing).Build());
    }
}

bool CaseBlindResolver::ReadVariants(FolderState& state, const std::string& folder,
                                     std::string_view name) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (dir == nullptr) return false;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) break;
        if (!SameLowered(entry->d_name, name)) continue;
        const std::optional<EntryType> type = TypeOfEntry(dir.get(), *entry);
        if (type && !state.variants.Add(entry->d_name, *type)) return false;
    }
    return errno == 0;
}

void CaseBlindResolver::ThinOut(FolderState& state) const {
    if (state.keeps_names || !state.listing || state.listing->size() <= names_kept_) return;
    FolderFingerprints fingerprints;
    state.listing->ForEachName([&](std::string_view name) { fingerprints.Add(name); });
    state.listing.reset();
    state.fingerprints.emplace(std::move(fingerprints));
}

void CaseBlindResolver::NoteCreatedIn(FolderState& state, std::string_view name, EntryType type,
                                      std::optional<std::uint64_t> hash) {
    if (confirmed_.state == &state) confirmed_.state = nullptr;
    if (state.fingerprints) {
        state.fingerprints->Add(name);
        // A name of a lowered form read before joins its variants.
        if (state.variants.Find(name) && !state.variants.Add(name, type)) {
            state.fingerprints.reset();
        }
        return;
    }
    // A listing that cannot take the name would lie; the folder is asked by
    // exact name from now on.
    if (state.listing &&
        !state.listing->Add(name, type, hash ? *hash : FolderListing::HashOf(name))) {
        state.listing.reset();
    }
    ThinOut(state);
}

void CaseBlindResolver::NoteCreated(std::string_view folder, std::string_view name,
                                    EntryType type) {
    if (FolderState* state = StateIfKnown(folder)) NoteCreatedIn(*state, name, type);
}

void CaseBlindResolver::NoteRemoved(std::string_view folder, std::string_view name) {
    if (FolderState* state = StateIfKnown(folder)) NoteRemovedIn(*state, name);
}

void CaseBlindResolver::NoteCreated(const ResolvedPath& path, EntryType type) {
    if (path.record == nullptr) return NoteCreated(path.folder, path.name, type);
    NoteCreatedIn(*path.record, path.name, type, path.name_hash);
}

void CaseBlindResolver::NoteRemoved(const ResolvedPath& path) {
    if (path.record == nullptr) return NoteRemoved(path.folder, path.name);
    NoteRemovedIn(*path.record, path.name, path.name_hash);
}

FileAt CaseBlindResolver::PlaceOf(const ResolvedPath& path) {
    return PlaceIn(path.record, path.host);
}

FileAt CaseBlindResolver::PlaceIn(FolderState* state, const std::string& host_path) {
    const FileAt whole(host_path.c_str());
    if (state == nullptr || state->parent == nullptr) return whole;
    FolderState& anchor = *state->parent;
    if (!anchor.fd.valid()) {
        if (anchor.unopened || held_folders_ == kHeldFolderLimit) return whole;
        // The anchor's host path is where this folder's tail begins.
        const std::size_t anchor_size = state->tail_offset == 1 ? 1 : state->tail_offset - 1;
        anchor.fd = OpenFile(host_path.substr(0, anchor_size), O_PATH | O_DIRECTORY);
        if (!anchor.fd.valid()) {
            anchor.unopened = true;
            return whole;
        }
        ++held_folders_;
    }
    return FileAt(anchor.fd.get(), host_path.c_str() + state->tail_offset, host_path.c_str());
}

CaseBlindResolver::FolderState& CaseBlindResolver::StateBelow(const std::string& host,
                                                              FolderState* parent,
                                                              std::string_view parent_host) {
    FolderState& state = StateOf(host);
    if (state.parent == nullptr && parent != nullptr && !parent_host.empty()) {
        state.parent = parent;
        state.tail_offset = parent_host == "/" ? 1 : parent_host.size() + 1;
    }
    return state;
}

void CaseBlindResolver::NoteRemovedIn(FolderState& state, std::string_view name,
                                      std::optional<std::uint64_t> hash) {
    if (confirmed_.state == &state) confirmed_.state = nullptr;
    if (state.listing) state.listing->Remove(name, hash ? *hash : FolderListing::HashOf(name));
    if (state.fingerprints) {
        state.fingerprints->Remove(name);
        state.variants.Remove(name);
    }
}

std::uint64_t CaseBlindResolver::NextGeneration() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void CaseBlindResolver::Forget() {
    confirmed_.state = nullptr;
    recent_.fill(RecentFolderText{});
    // The records go; a buffer that points to one must not take a new one
    // at its address for it.
    generation_ = NextGeneration();
    folders_.clear();
    // Closes the folders held open.
    states_.clear();
    held_folders_ = 0;
}

}  // namespace stowfold::posix
