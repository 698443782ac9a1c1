/*
 * Reads the sizes or heads of a folder's files on background threads, so that the owner may find
 * an answer ready when it asks for a file. In FilePrefetch the first thread indexes the listing in
 * a hash table, then reads beside its helpers; a slot's atomic word goes from unread to claimed to
 * a published answer, and kLeft hands the file back to the owner. Without an answer the owner
 * reads the file itself. FilesReadAhead holds one FilePrefetch at a time and must be told of
 * changes through ForgetChanged and ForgetMoved, or it could hand out a stale size.
 */
#include "platform/posix/file_prefetch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <system_error>

namespace stowfold::posix {
namespace {

// Fibonacci hashing spreads the listing's hash over a table of 2^bits slots.
std::size_t HomeOf(std::uint64_t hash, std::size_t table_size) {
    // The table size is a power of two, so this is its logarithm, and the top bits of the product
    // pick the slot: 256 slots give 8 bits and a shift of 56. A table of one slot would shift by
    // 64, which is undefined; Start makes at least 16.
    const int bits = std::countr_zero(table_size);
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// A hash of a name's bytes as they are (case counts), its low bits good
// enough to place it.
std::uint64_t HashOf(std::string_view name) { return std::hash<std::string_view>()(name); }

bool StatAt(int folder_fd, const char* name, struct stat& info) {
    return fstatat(folder_fd, name, &info, 0) == 0;
}

// The head of a regular file of one link. O_NONBLOCK: a pipe put in the
// folder since it was listed does not hold the thread; it is not read.
bool ReadHeadAt(int folder_fd, const char* name, FileHead& head) {
    const UniqueFd fd = OpenFileAt(folder_fd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat info;
    if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_nlink != 1) {
        return false;
    }
    head.size = static_cast<std::uint64_t>(info.st_size);
    head.identity = {static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)};
    std::size_t done = 0;
    // A read may give fewer bytes than asked for, so the loop goes on until the head is full or
    // the file ends.
    while (done < FileHead::kBytes) {
        const ssize_t got = ReadSomeAt(fd.get(), head.bytes.data() + done, FileHead::kBytes - done,
                                       static_cast<off_t>(done));
        if (got < 0) return false;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    // If the size was 10 and the file has since grown to 12 or been cut to 8 (all below kBytes),
    // the count differs from the size and the head is refused.
    head.bytes_size = done;
    // A file cut short or grown while it was read is the owner's to read.
    return done == std::min<std::uint64_t>(head.size, FileHead::kBytes);
}

}  // namespace

FilePrefetch::FilePrefetch(UniqueFd folder, std::string prefix, const FolderListing& listing,
                           unsigned threads, What what)
    : folder_(std::move(folder)), prefix_(std::move(prefix)), what_(what), listing_(listing) {
    // Without a thread the index is never made: Take finds nothing, and Forget returns at once
    // because first_ is not joinable.
    if (threads == 0) return;
    try {
        first_ = std::thread([this, threads] { Start(threads); });
    } catch (const std::system_error&) {
        // Out of threads: the owner reads every size itself.
    }
}

// The threads use the slots, the heads and the folder descriptor, so they are joined while those
// members still exist.
FilePrefetch::~FilePrefetch() { Stop(); }

void FilePrefetch::Start(unsigned threads) {
    std::size_t count = 0;
    // The first pass only counts, so that the slots and heads are allocated once, at their final
    // size, before any thread refers to them.
    listing_.ForEachEntry([&](std::string_view, EntryType type) {
        if (type == EntryType::kFile) ++count;
    });
    files_ = count;
    // At least half the slots stay empty, so that probing meets a null name and ends: 100 files
    // give bit_ceil(200) = 256 slots, 3 files the minimum of 16.
    slot_count_ = std::max<std::size_t>(16, std::bit_ceil(count * 2));
    slots_ = std::make_unique<Slot[]>(slot_count_);
    if (what_ == What::kHeads) heads_ = std::make_unique<FileHead[]>(count);
    std::uint32_t heads = 0;
    const std::size_t mask = slot_count_ - 1;
    listing_.ForEachEntry([&](std::string_view name, EntryType type) {
        if (type != EntryType::kFile) return;
        const std::uint64_t hash = HashOf(name);
        std::size_t slot = HomeOf(hash, slot_count_);
        bool twin = false;
        // Names are matched by hash and length, not by their bytes. Where two agree in both, their
        // slots are all set to kLeft, so that a lookup stopping at the first cannot return the
        // other file's answer. The exchange tells whether a slot was left already, so a third twin
        // does not count the earlier ones again.
        for (; slots_[slot].name != nullptr; slot = (slot + 1) & mask) {
            if (slots_[slot].hash == hash && slots_[slot].name_size == name.size()) {
                if (slots_[slot].read.exchange(kLeft, std::memory_order_relaxed) != kLeft) {
                    left_by_threads_.fetch_add(1, std::memory_order_relaxed);
                }
                twin = true;
            }
        }
        // The slot points at the listing's own text, which Read appends as a C string: the text
        // must stay in place and end in a null while the threads run.
        slots_[slot].name = name.data();
        slots_[slot].name_size = static_cast<std::uint32_t>(name.size());
        slots_[slot].head = heads++;
        slots_[slot].hash = hash;
        if (twin) {
            slots_[slot].read.store(kLeft, std::memory_order_relaxed);
            left_by_threads_.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // Release pairs with the acquire loads in TakeWord, Spent and Forget: an owner that sees true
    // also sees the filled slots and files_.
    indexed_.store(true, std::memory_order_release);
    indexed_.notify_all();
    // One reader for each kRun files, rounded up, and at most `threads`. This thread is one of
    // them, hence the count from 1: with 3 threads and kRun + 1 files, two read.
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

// To be called only once indexed_ has been seen true; before that the slots may not exist.
FilePrefetch::Slot* FilePrefetch::SlotOf(std::string_view name) const {
    const std::uint64_t hash = HashOf(name);
    const std::size_t mask = slot_count_ - 1;
    for (std::size_t slot = HomeOf(hash, slot_count_); slots_[slot].name != nullptr;
         slot = (slot + 1) & mask) {
        if (slots_[slot].hash == hash && slots_[slot].name_size == name.size()) {
            return &slots_[slot];
        }
    }
    return nullptr;
}

// Hands an answer out once, since the exchange leaves kLeft behind. It does not wait for the
// index: asked too early, it returns kLeft and the slot stays as it was.
std::uint64_t FilePrefetch::TakeWord(std::string_view name, const Slot*& slot) {
    if (!indexed_.load(std::memory_order_acquire)) return kLeft;
    Slot* const found = SlotOf(name);
    slot = found;
    if (found == nullptr) return kLeft;
    // Unread or being read: the owner's own read answers, and a thread's
    // read under way then fails to publish. Acquire: a head published
    // with the word is seen whole.
    const std::uint64_t seen = found->read.exchange(kLeft, std::memory_order_acquire);
    if (seen != kLeft) ++left_by_owner_;
    return seen;
}

std::optional<std::uint64_t> FilePrefetch::Take(std::string_view name) {
    const Slot* slot = nullptr;
    const std::uint64_t seen = TakeWord(name, slot);
    if ((seen & kRead) == 0) return std::nullopt;
    return seen & ~kRead;
}

std::optional<FileHead> FilePrefetch::TakeHead(std::string_view name) {
    const Slot* slot = nullptr;
    const std::uint64_t seen = TakeWord(name, slot);
    // The word is used up even when only sizes were read. A published head can be copied without a
    // lock, as no thread writes it again.
    if ((seen & kRead) == 0 || what_ != What::kHeads) return std::nullopt;
    return heads_[slot->head];
}

// A file is counted once, by the side that moves its word to kLeft: the owner in TakeWord or
// Forget, or a thread for a twin or a failed read. When the counts reach files_, no answer is left
// to take.
bool FilePrefetch::Spent() const {
    return indexed_.load(std::memory_order_acquire) &&
           left_by_owner_ + left_by_threads_.load(std::memory_order_relaxed) == files_;
}

void FilePrefetch::Forget(std::string_view name) {
    if (!indexed_.load(std::memory_order_acquire)) {
        if (!first_.joinable()) return;
        // Unlike TakeWord, this has to wait: without the index the file could not be marked, and a
        // size read before the change might be handed out after it.
        indexed_.wait(false, std::memory_order_acquire);
    }
    // A read still under way then fails to publish.
    Slot* const slot = SlotOf(name);
    if (slot != nullptr && slot->read.exchange(kLeft, std::memory_order_relaxed) != kLeft) {
        ++left_by_owner_;
    }
}

void FilePrefetch::Read() {
    const int folder_fd = folder_.valid() ? folder_.get() : AT_FDCWD;
    std::string path = prefix_;
    for (;;) {
        // The shared counter gives each run of kRun slots, empty ones included, to one thread.
        const std::size_t first = next_run_.fetch_add(kRun, std::memory_order_relaxed);
        if (first >= slot_count_) return;
        const std::size_t end = std::min(slot_count_, first + kRun);
        for (std::size_t at = first; at < end; ++at) {
            // Asked at each slot, so that Stop waits for no more than the read each thread is in.
            if (stopping_.load(std::memory_order_relaxed)) return;
            Slot& slot = slots_[at];
            std::uint64_t unread = kUnread;
            if (slot.name == nullptr ||
                !slot.read.compare_exchange_strong(unread, kClaimed, std::memory_order_relaxed)) {
                continue;
            }
            path.resize(prefix_.size());
            path.append(slot.name);
            std::uint64_t size = 0;
            bool answered = false;
            if (what_ == What::kHeads) {
                FileHead& head = heads_[slot.head];
                answered = ReadHeadAt(folder_fd, path.c_str(), head);
                size = head.size;
            } else {
                struct stat info;
                // A file with several links could change under a name that Forget does not match,
                // so it is left to the owner.
                answered = StatAt(folder_fd, path.c_str(), info) && !S_ISDIR(info.st_mode) &&
                           info.st_nlink == 1;
                if (answered) size = static_cast<std::uint64_t>(info.st_size);
            }
            // Taken or forgotten meanwhile: it stays so. Release: the head
            // is written before the word that publishes it.
            std::uint64_t claimed = kClaimed;
            // If the owner has put kLeft here meanwhile, the exchange fails and the owner has
            // counted the file already; the thread counts it only when its own failed read sets
            // kLeft.
            if (slot.read.compare_exchange_strong(claimed, answered ? kRead | size : kLeft,
                                                  std::memory_order_release,
                                                  std::memory_order_relaxed) &&
                !answered) {
                left_by_threads_.fetch_add(1, std::memory_order_relaxed);
            }
        }
    }
}

// Unless stopping_ is set, this waits until the whole table has been read. A second call returns
// at once, as first_ is no longer joinable.
void FilePrefetch::Finish() {
    if (!first_.joinable()) return;
    first_.join();
    // The first thread is done with others_.
    for (std::thread& thread : others_) thread.join();
    others_.clear();
}

void FilePrefetch::Stop() {
    stopping_.store(true, std::memory_order_relaxed);
    Finish();
}

// Leaves one core to the owner: 1 core gives 0 threads, 2 give 1, 4 give 3, and 16 give the most,
// 4.
unsigned ReadAheadThreadsFor(unsigned cores) {
    constexpr unsigned kMostThreads = 4;
    return cores <= 1 ? 0 : std::min(kMostThreads, cores - 1);
}

FilesReadAhead::FilesReadAhead(unsigned threads) : threads_(threads) {}

std::optional<std::uint64_t> FilesReadAhead::Take(const ResolvedPath& file, const FileAt& place) {
    if (!Ask(file, place, FilePrefetch::What::kSizes)) return std::nullopt;
    const std::optional<std::uint64_t> size = prefetch_->Take(file.name);
    // Once every file is the owner's, changes need not be told.
    if (prefetch_->Spent()) GiveUp();
    return size;
}

std::optional<FileHead> FilesReadAhead::TakeHead(const ResolvedPath& file, const FileAt& place) {
    if (!Ask(file, place, FilePrefetch::What::kHeads)) return std::nullopt;
    std::optional<FileHead> head = prefetch_->TakeHead(file.name);
    if (prefetch_->Spent()) GiveUp();
    return head;
}

// The question that starts a prefetch gets no answer itself. `what` matters only at that start;
// later questions use the prefetch as it is.
bool FilesReadAhead::Ask(const ResolvedPath& file, const FileAt& place, FilePrefetch::What what) {
    if (!file.found || file.type != EntryType::kFile) return false;
    if (prefetch_ != nullptr && IsOurs(file)) return true;
    if (!started_) Start(file, place, what);
    return false;
}

void FilesReadAhead::Start(const ResolvedPath& file, const FileAt& place, FilePrefetch::What what) {
    // These cases leave started_ false, so another folder may still start a prefetch. Once it is
    // set, a failure further down is not tried again until Stop.
    if (threads_ == 0 || file.record == nullptr || !file.record->listing ||
        file.record->listing->size() < kLeastFiles) {
        return;
    }
    started_ = true;
    // The place names the file as its folder's text and then its name.
    const std::size_t place_size = std::strlen(place.name);
    if (place_size < file.name.size() ||
        std::string_view(place.name + place_size - file.name.size()) != file.name) {
        return;
    }
    // For "mods/a.bin" and the name "a.bin" this is "mods/", to which Read appends each listed
    // name.
    std::string prefix(place.name, place_size - file.name.size());
    UniqueFd folder;
    if (place.InHeldFolder()) {
        // With a descriptor of their own, the threads can go on after the holder closes the
        // folder.
        folder = UniqueFd(fcntl(place.folder, F_DUPFD_CLOEXEC, 0));
        if (!folder.valid()) return;
    }
    struct stat info;
    if (!StatAt(folder.valid() ? folder.get() : AT_FDCWD, prefix.empty() ? "." : prefix.c_str(),
                info)) {
        return;
    }
    // Device and inode recognise the folder when a change reaches it by another path or record.
    device_ = info.st_dev;
    inode_ = info.st_ino;
    record_ = file.record;
    generation_ = file.generation;
    prefetch_ = std::make_unique<FilePrefetch>(std::move(folder), std::move(prefix),
                                               *file.record->listing, threads_, what);
}

bool FilesReadAhead::IsOurs(const ResolvedPath& entry) const {
    return entry.record == record_ && entry.generation == generation_;
}

void FilesReadAhead::ForgetChanged(const ResolvedPath& entry) {
    if (prefetch_ == nullptr) return;
    // A link may lead to any of our files.
    if (entry.found && entry.type == EntryType::kSymlink) return GiveUp();
    ForgetChangedIn(entry.record, entry.generation, entry.folder, entry.name);
}

void FilesReadAhead::ForgetMoved(const ListedMove& move) {
    if (prefetch_ == nullptr) return;
    for (const ListedMove::End* end : {&move.source, &move.target()}) {
        // The host path is the folder's, a "/" unless the folder is the
        // root or the current one, and the name.
        const std::size_t folder_size = end->name_offset > 1 ? end->name_offset - 1
                                                             : end->name_offset;
        // "mods/a.bin" has its name at 5 and gives "mods"; "/a.bin" has it at 1 and keeps "/";
        // "a.bin" gives an empty folder, which IsOurFolder reads as ".".
        ForgetChangedIn(end->record, end->generation,
                        std::string_view(end->host).substr(0, folder_size), end->name());
        // The source may have made the prefetch be given up, and ForgetChangedIn needs one.
        if (prefetch_ == nullptr) return;
    }
}

void FilesReadAhead::ForgetChangedIn(const FolderRecord* record, std::uint64_t generation,
                                     std::string_view host_folder, std::string_view name) {
    // A change under our record and generation costs one file; the same folder met under another
    // record or generation costs the whole prefetch.
    if (record == record_ && generation == generation_) {
        prefetch_->Forget(name);
    } else if (IsOurFolder(record, generation, host_folder)) {
        GiveUp();
    }
}

bool FilesReadAhead::IsOurFolder(const FolderRecord* record, std::uint64_t generation,
                                 std::string_view host_folder) {
    // Remembered answers spare a stat for further changes in the same folder. They are kept only
    // for records of the prefetch's generation.
    if (record != nullptr && generation == generation_) {
        for (const auto& [other, ours] : other_folders_) {
            if (other == record) return ours;
        }
    }
    struct stat info;
    const std::string folder = host_folder.empty() ? std::string(".") : std::string(host_folder);
    // A folder that cannot be asked may be ours.
    const bool ours = !StatAt(AT_FDCWD, folder.c_str(), info) ||
                      (info.st_dev == device_ && info.st_ino == inode_);
    if (record != nullptr && generation == generation_) other_folders_.emplace_back(record, ours);
    return ours;
}

// Joins the threads. started_ stays true, so no other prefetch starts before Stop.
void FilesReadAhead::GiveUp() { prefetch_.reset(); }

void FilesReadAhead::Stop() {
    prefetch_.reset();
    started_ = false;
    record_ = nullptr;
    // The remembered answers were worked out against the old folder's device and inode, so they
    // must not outlast it.
    other_folders_.clear();
}

}  // namespace stowfold::posix
