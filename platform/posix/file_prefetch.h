#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/case_blind_resolver.h"
#include "platform/posix/folder_listing.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/system_calls.h"

namespace stowfold::posix {

// What a file was when it was read ahead: its size and identity, from
// fstat(2) of the open file, and its first bytes. 64 bytes hold a package
// header's fixed part (52 bytes, up to and with the GUID) in one cache
// line; what lies further (an old package's GUID table, the bytes a
// comparison or a copy reads) is at offsets of the file's own, which no
// small fixed head would reach.
struct FileHead {
    static constexpr std::size_t kBytes = 64;
    std::uint64_t size = 0;
    FileIdentity identity;
    // The first min(size, kBytes) bytes.
    std::size_t bytes_size = 0;
    std::array<char, kBytes> bytes{};
};

// The sizes, or the heads, of the files of one folder's listing, read by a
// few threads while their owner asks for them one by one, so that the
// owner seldom makes the system calls itself. Each file is named by
// `prefix` + its name within a folder held open, as the owner's own read
// names it, and followed if a link: stat(2)ed for its size, or opened,
// fstat(2)ed and read for its head.
//
// The owner's part of the start is a copy of the listing and one thread;
// that thread indexes the copy's files, starts the others, and reads with
// them. Each file has one atomic word for its claim and its size. A thread
// claims an unread file by one compare-and-swap, reads it, and publishes
// its size (and its head, written before) by another; the owner takes a
// file nobody has claimed yet for itself by a third. So the owner never
// waits for a read, and each file is read by one thread at most. Only a
// plain file of one link is answered for (for a head, a regular file): a
// folder, a file whose read failed and a file with other names (which a
// write by another name changes) are read by the owner, with its own
// error.
class FilePrefetch final {
  public:
    enum class What { kSizes, kHeads };

    // Starts up to `threads` threads (fewer when the system refuses one)
    // that read the sizes or the heads of the listing's files, neither
    // folders nor links. An invalid `folder` names the files by `prefix`
    // alone.
    FilePrefetch(UniqueFd folder, std::string prefix, const FolderListing& listing,
                 unsigned threads, What what = What::kSizes);
    // Stop().
    ~FilePrefetch();
    FilePrefetch(const FilePrefetch&) = delete;
    FilePrefetch& operator=(const FilePrefetch&) = delete;

    // The size read of the file of exactly that name; none when it is not
    // read (yet), could not be, or was forgotten. Either way the file is
    // the owner's from then on: it is answered once, and a file asked
    // before a thread has read it is read by the owner alone.
    std::optional<std::uint64_t> Take(std::string_view name);
    // As Take, for the head of the file; none when sizes are read.
    std::optional<FileHead> TakeHead(std::string_view name);
    // The file of that name was changed: it has no answer from now on.
    // Waits for the files to be indexed, which a change seldom meets.
    void Forget(std::string_view name);
    // Every file has been taken, forgotten or found unreadable: nothing
    // is left to answer.
    bool Spent() const;

    // Waits until every file has been read, or taken by the owner, and the
    // threads have ended.
    void Finish();
    // Stops the threads after the read each is making, and joins them.
    void Stop();

  private:
    // A file's claim and, once read, its size, in one word: kUnread (no one
    // has claimed it), kClaimed (a thread is reading it), kLeft (the owner
    // reads it: taken, forgotten, or not readable here), or kRead with the
    // size in the other bits.
    static constexpr std::uint64_t kUnread = 0;
    static constexpr std::uint64_t kClaimed = 1;
    static constexpr std::uint64_t kLeft = 2;
    static constexpr std::uint64_t kRead = std::uint64_t{1} << 63;
    // A file's place in the table: its name in listing_ (zero-ended; null
    // for an empty slot) for the threads, and for the owner the name's
    // length and a hash of its bytes beside its word, so that finding a
    // file costs the owner one cache line, not a reading of the name too.
    // Two files of one hash and length are both left to the owner; so a
    // wrong answer would take a name made by someone else since the
    // listing was read that matches another file's 64 bits and length.
    // With heads, `head` is the file's place in heads_.
    struct Slot {
        const char* name = nullptr;
        std::uint32_t name_size = 0;
        std::uint32_t head = 0;
        std::uint64_t hash = 0;
        std::atomic<std::uint64_t> read{kUnread};
    };
    // The slots are claimed in runs of this many, so that each thread
    // mostly writes lines of its own.
    static constexpr std::size_t kRun = 64;

    // The first thread's work: the table, the other threads, the reads.
    void Start(unsigned threads);
    void Read();
    // The word of the file of that name, which is the owner's from now on;
    // kLeft when it is not indexed (yet).
    std::uint64_t TakeWord(std::string_view name, const Slot*& slot);
    // The slot of the file of that name, or null; once indexed.
    Slot* SlotOf(std::string_view name) const;

    const UniqueFd folder_;
    const std::string prefix_;
    const What what_;
    // The owner's listing as it was; never changed, so the threads read
    // its names.
    const FolderListing listing_;
    // Written by the first thread before it sets indexed_: each file at the
    // slot its hash places it in, or the first free one after; a power of
    // two in size, at most half full.
    std::unique_ptr<Slot[]> slots_;
    std::size_t slot_count_ = 0;
    std::size_t files_ = 0;
    // One for each file with heads, each written by the thread that
    // claimed it before it publishes.
    std::unique_ptr<FileHead[]> heads_;
    // The files left to the owner by the threads, and by the owner itself.
    std::atomic<std::size_t> left_by_threads_{0};
    std::size_t left_by_owner_ = 0;
    std::atomic<bool> indexed_{false};
    std::atomic<std::size_t> next_run_{0};
    std::atomic<bool> stopping_{false};
    // The first thread, and the ones it started, which it alone touches
    // until it is joined.
    std::thread first_;
    std::vector<std::thread> others_;
};

// How many threads read sizes ahead on a machine of that many cores: one
// core stays the owner's, and a few threads already share out what a disk
// gives; none on one core (or when the count is unknown, 0).
unsigned ReadAheadThreadsFor(unsigned cores);

// The size and head reads of a file system between two forgettings of its
// listings: the first time a size (or a file to read) is asked in a folder
// whose listing holds many files, a FilePrefetch reads all their sizes (or
// heads) ahead, and later asks in that folder are answered from it; a size
// from a head too. The file system reports every change it makes
// (ForgetChanged), so an answer is what its own read would give, except
// for a change made by someone else between the two reads, which the
// listings would miss as well.
class FilesReadAhead final {
  public:
    explicit FilesReadAhead(unsigned threads);

    // The size of `file`, read at `place`, when read ahead; else none, and
    // the caller reads it. Starts the reading ahead in file's folder when
    // none runs in this span.
    std::optional<std::uint64_t> Take(const ResolvedPath& file, const FileAt& place);
    // As Take, for the head of `file`; the first ask reads heads ahead.
    std::optional<FileHead> TakeHead(const ResolvedPath& file, const FileAt& place);
    // `entry` is about to change or has changed (moved from or to, created,
    // replaced, deleted, written, given other attributes): its size has no
    // answer here any more. A link, or a name in the same folder reached by
    // another path, may change any file, so then none has.
    void ForgetChanged(const ResolvedPath& entry);
    // As above, for both ends of a move the listings answered alone: a
    // listed file and a name new in its folder.
    void ForgetMoved(const ListedMove& move);
    // Stops and joins the threads; the next span may read ahead again.
    void Stop();

  private:
    // A folder listing fewer files is read by the owner alone.
    static constexpr std::size_t kLeastFiles = 256;

    // Whether the prefetch may answer for `file`, starting it when none
    // runs in this span.
    bool Ask(const ResolvedPath& file, const FileAt& place, FilePrefetch::What what);
    void Start(const ResolvedPath& file, const FileAt& place, FilePrefetch::What what);
    bool IsOurs(const ResolvedPath& entry) const;
    // Whether the folder of `entry`, another record than ours, is our
    // folder by another path; looked up once for each record.
    bool IsOurFolder(const FolderRecord* record, std::uint64_t generation,
                     std::string_view host_folder);
    // `name` in the folder of `record` is about to change or has changed.
    void ForgetChangedIn(const FolderRecord* record, std::uint64_t generation,
                         std::string_view host_folder, std::string_view name);
    // No more answers and no more reading ahead in this span.
    void GiveUp();

    const unsigned threads_;
    std::unique_ptr<FilePrefetch> prefetch_;
    // Tried in this span, even if it could not start or was given up.
    bool started_ = false;
    // Whose folder is read ahead, and its identity.
    const FolderRecord* record_ = nullptr;
    std::uint64_t generation_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    // The other folders changes were made in, and whether each is ours.
    std::vector<std::pair<const FolderRecord*, bool>> other_folders_;
};

}  // namespace stowfold::posix
