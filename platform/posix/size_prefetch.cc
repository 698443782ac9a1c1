/*
 * Reads the sizes of a listed folder's files on background threads, so that an owner asking for
 * them one by one can find answers ready. SizesReadAhead picks the folder from the first suitable
 * file it is asked about, passes later questions to its SizePrefetch, and drops sizes that a
 * change may have made stale. Inside SizePrefetch each file has one atomic state, and
 * compare-exchange on it settles whether the owner or a thread reads that file. An empty answer
 * means the owner must read the size itself.
 */
#include "platform/posix/size_prefetch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <system_error>

namespace stowfold::posix {
namespace {

// Fibonacci hashing spreads the listing's hash over a table of 2^bits slots.
std::size_t HomeOf(std::uint64_t hash, std::size_t table_size) {
    // The table size must be a power of two above 1: 16 slots give 4 bits, and the shift by 60
    // leaves a slot from 0 to 15.
    const int bits = std::countr_zero(table_size);
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

bool StatAt(int folder_fd, const char* name, struct stat& info) {
    return fstatat(folder_fd, name, &info, 0) == 0;
}

}  // namespace

SizePrefetch::SizePrefetch(UniqueFd folder, std::string prefix, const FolderListing& listing,
                           unsigned threads)
    : folder_(std::move(folder)), prefix_(std::move(prefix)), listing_(listing) {
    if (threads == 0) return;
    try {
        first_ = std::thread([this, threads] { Start(threads); });
    } catch (const std::system_error&) {
        // Out of threads: the owner reads every size itself.
    }
}

SizePrefetch::~SizePrefetch() { Stop(); }

void SizePrefetch::Start(unsigned threads) {
    listing_.ForEachEntry([&](std::string_view name, EntryType type) {
        // Only the pointer is kept, so the listing's names must end in a zero byte and stay in
        // place while the threads read.
        if (type == EntryType::kFile) names_.push_back(name.data());
    });
    const std::size_t count = names_.size();
    // At most half the slots fill, so a probe always meets an empty one: 100 files get
    // bit_ceil(200) = 256 slots.
    table_.assign(std::max<std::size_t>(16, std::bit_ceil(count * 2)), 0);
    const std::size_t mask = table_.size() - 1;
    for (std::size_t index = 0; index < count; ++index) {
        std::size_t slot = HomeOf(FolderListing::HashOf(names_[index]), table_.size());
        while (table_[slot] != 0) slot = (slot + 1) & mask;
        // Stored one higher, since 0 marks an empty slot.
        table_[slot] = static_cast<std::uint32_t>(index + 1);
    }
    reads_ = std::make_unique<std::atomic<std::uint64_t>[]>(count);
    for (std::size_t index = 0; index < count; ++index) {
        reads_[index].store(kUnread, std::memory_order_relaxed);
    }
    // Publishes names, table and states together: whoever loads true with acquire sees them
    // complete, and the names and table no longer change.
    indexed_.store(true, std::memory_order_release);
    indexed_.notify_all();
    const std::size_t wanted = std::min<std::size_t>(threads, (count + kRun - 1) / kRun);
    for (std::size_t started = 1; started < wanted; ++started) {
        if (stopping_.load(std::memory_order_relaxed)) break;
        try {
            others_.emplace_back([this] { Read(); });
        } catch (const std::system_error&) {
            // Out of threads: fewer read.
            break;
        }
    }
    Read();
}

std::optional<std::size_t> SizePrefetch::IndexOf(std::string_view name,
                                                 std::uint64_t hash) const {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t slot = HomeOf(hash, table_.size()); table_[slot] != 0;
         slot = (slot + 1) & mask) {
        const std::size_t index = table_[slot] - 1;
        if (std::string_view(names_[index]) == name) return index;
    }
    return std::nullopt;
}

// Does not wait for a read under way. Relaxed order is enough for the state, as the size travels
// in the same word.
std::optional<std::uint64_t> SizePrefetch::Take(std::string_view name, std::uint64_t hash) {
    if (!indexed_.load(std::memory_order_acquire)) return std::nullopt;
    const std::optional<std::size_t> index = IndexOf(name, hash);
    if (!index) return std::nullopt;
    std::atomic<std::uint64_t>& read = reads_[*index];
    std::uint64_t seen = read.load(std::memory_order_relaxed);
    // Unclaimed: the owner's own read answers, and no thread makes another.
    if (seen == kUnread &&
        read.compare_exchange_strong(seen, kLeft, std::memory_order_relaxed)) {
        return std::nullopt;
    }
    // A failed exchange has reloaded `seen`, so a size published in between still counts; a
    // claimed or left file gives nothing.
    if ((seen & kRead) == 0) return std::nullopt;
    return seen & ~kRead;
}

void SizePrefetch::Forget(std::string_view name, std::uint64_t hash) {
    if (!indexed_.load(std::memory_order_acquire)) {
        // With no thread to build the index, the wait below would never end.
        if (!first_.joinable()) return;
        indexed_.wait(false, std::memory_order_acquire);
    }
    // A read still under way then fails to publish.
    if (const std::optional<std::size_t> index = IndexOf(name, hash)) {
        reads_[*index].store(kLeft, std::memory_order_relaxed);
    }
}

void SizePrefetch::Read() {
    const int folder_fd = folder_.valid() ? folder_.get() : AT_FDCWD;
    std::string path = prefix_;
    const std::size_t count = names_.size();
    for (;;) {
        const std::size_t first = next_run_.fetch_add(kRun, std::memory_order_relaxed);
        if (first >= count) return;
        const std::size_t end = std::min(count, first + kRun);
        for (std::size_t index = first; index < end; ++index) {
            if (stopping_.load(std::memory_order_relaxed)) return;
            std::atomic<std::uint64_t>& read = reads_[index];
            std::uint64_t unread = kUnread;
            if (!read.compare_exchange_strong(unread, kClaimed, std::memory_order_relaxed)) {
                continue;
            }
            path.resize(prefix_.size());
            path.append(names_[index]);
            struct stat info;
            // A file with further hard links can change under a name that Forget does not match,
            // so its size is left to the owner.
            const bool answered = StatAt(folder_fd, path.c_str(), info) &&
                                  !S_ISDIR(info.st_mode) && info.st_nlink == 1;
            // Forgotten meanwhile: it stays so.
            std::uint64_t claimed = kClaimed;
            // The flag beside the size tells an empty file, whose size is 0, from one without an
            // answer.
            read.compare_exchange_strong(
                claimed, answered ? kRead | static_cast<std::uint64_t>(info.st_size) : kLeft,
                std::memory_order_relaxed);
        }
    }
}

void SizePrefetch::Finish() {
    if (!first_.joinable()) return;
    first_.join();
    // The first thread is done with others_.
    for (std::thread& thread : others_) thread.join();
    others_.clear();
}

// The flag is checked between files, so joining waits for at most the read each thread is in, and
// for the index if it is still being built.
void SizePrefetch::Stop() {
    stopping_.store(true, std::memory_order_relaxed);
    Finish();
}

// Leaves one core to the caller: 0 or 1 cores give no thread, 3 give two, 8 give the most, four.
unsigned ReadAheadThreadsFor(unsigned cores) {
    constexpr unsigned kMostThreads = 4;
    return cores <= 1 ? 0 : std::min(kMostThreads, cores - 1);
}

SizesReadAhead::SizesReadAhead(unsigned threads) : threads_(threads) {}

std::optional<std::uint64_t> SizesReadAhead::Take(const ResolvedPath& file, const FileAt& place) {
    if (!file.found || file.type != EntryType::kFile) return std::nullopt;
    if (prefetch_ != nullptr && IsOurs(file)) {
        return prefetch_->Take(file.name, file.name_hash ? *file.name_hash
                                                         : FolderListing::HashOf(file.name));
    }
    if (!started_) Start(file, place);
    return std::nullopt;
}

void SizesReadAhead::Start(const ResolvedPath& file, const FileAt& place) {
    if (threads_ == 0 || file.record == nullptr || !file.record->listing ||
        file.record->listing->size() < kLeastFiles) {
        return;
    }
    // Set before the checks below, so a folder that fails them is not tried again until Stop; the
    // return above leaves later files free to start.
    started_ = true;
    // The place names the file as its folder's text and then its name.
    const std::size_t place_size = std::strlen(place.name);
    if (place_size < file.name.size() ||
        std::string_view(place.name + place_size - file.name.size()) != file.name) {
        return;
    }
    // For "docs/a.txt" with the name "a.txt" the prefix is "docs/", slash included, ready for
    // names to be appended.
    std::string prefix(place.name, place_size - file.name.size());
    UniqueFd folder;
    if (place.InHeldFolder()) {
        // The duplicate stays open as long as the threads need it, whatever the caller does with
        // its own descriptor.
        folder = UniqueFd(fcntl(place.folder, F_DUPFD_CLOEXEC, 0));
        if (!folder.valid()) return;
    }
    struct stat info;
    if (!StatAt(folder.valid() ? folder.get() : AT_FDCWD, prefix.empty() ? "." : prefix.c_str(),
                info)) {
        return;
    }
    device_ = info.st_dev;
    inode_ = info.st_ino;
    record_ = file.record;
    generation_ = file.generation;
    prefetch_ = std::make_unique<SizePrefetch>(std::move(folder), std::move(prefix),
                                               *file.record->listing, threads_);
}

bool SizesReadAhead::IsOurs(const ResolvedPath& entry) const {
    return entry.record == record_ && entry.generation == generation_;
}

void SizesReadAhead::ForgetChanged(const ResolvedPath& entry) {
    if (prefetch_ == nullptr) return;
    // A link may lead to any of our files.
    if (entry.found && entry.type == EntryType::kSymlink) return GiveUp();
    if (IsOurs(entry)) {
        prefetch_->Forget(entry.name, entry.name_hash ? *entry.name_hash
                                                      : FolderListing::HashOf(entry.name));
    } else if (IsOurFolder(entry)) {
        GiveUp();
    }
}

// Compares device and inode, so our folder is known under another path too. Answers are remembered
// per record, but only within our generation.
bool SizesReadAhead::IsOurFolder(const ResolvedPath& entry) {
    if (entry.record != nullptr && entry.generation == generation_) {
        for (const auto& [record, ours] : other_folders_) {
            if (record == entry.record) return ours;
        }
    }
    struct stat info;
    // A folder that cannot be asked may be ours.
    const bool ours = !StatAt(AT_FDCWD, entry.folder.empty() ? "." : entry.folder.c_str(), info) ||
                      (info.st_dev == device_ && info.st_ino == inode_);
    if (entry.record != nullptr && entry.generation == generation_) {
        other_folders_.emplace_back(entry.record, ours);
    }
    return ours;
}

// `started_` stays set, so no new read-ahead begins before Stop. The reset joins the threads.
void SizesReadAhead::GiveUp() { prefetch_.reset(); }

void SizesReadAhead::Stop() {
    prefetch_.reset();
    started_ = false;
    record_ = nullptr;
    other_folders_.clear();
}

}  // namespace stowfold::posix
