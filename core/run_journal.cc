/*
 * Gathers the moves and deletions a run plans as lines in memory and hands them to a journal file
 * in chunks of about 64 KiB. The first planned move or deletion creates the file, so a run with
 * none writes nothing. Commit then streams a copy of the index behind those lines, adds the
 * expected digest and an end line, and closes the file. AddDigest has to come after that, since it
 * opens the journal again by name to append.
 */
#include "core/run_journal.h"

#include <optional>
#include <utility>

#include "core/cache_index.h"

namespace stowfold {

namespace {

// Bytes gathered before each hand-over to the journal's writer.
constexpr std::size_t kPendingBytes = 64 * 1024;
// The index is read in pieces this long; the room reserved for the
// gathered bytes holds one more escaped piece beyond kPendingBytes, as a
// rule, so that it never grows.
constexpr std::size_t kIndexReadBytes = 16 * 1024;
constexpr std::size_t kPendingRoom = kPendingBytes + 2 * kIndexReadBytes;

}  // namespace

// The error number is carried over unchanged; only the message grows, from "X" to "X (undo journal
// P)".
IoError JournalFailure(const IoError& error, const std::string& journal_path) {
    return IoError(std::string(error.what()) + " (undo journal " + journal_path + ")",
                   error.error_number());
}

RunJournal::RunJournal(JournalStore& store, FileSystem& file_system, const GamePaths& paths)
    : store_(store), file_system_(file_system), paths_(paths) {
    const std::optional<std::string> resolved = store_.ResolveFolder(paths_.GameFolder());
    if (!resolved) {
        throw IoError("Invalid filename (undo journal of " + paths_.GameFolder() + ")", 0);
    }
    resolved_folder_ = *resolved;
    name_ = JournalFileName(resolved_folder_);
    path_ = store_.PathOf(name_);
}

IoError RunJournal::Failure(const IoError& error) const { return JournalFailure(error, path_); }

void RunJournal::AddMove(std::string_view line, PackageKind kind,
                         std::optional<std::uint64_t> size) {
    // Tested before Add, so a move without a size neither creates the journal nor counts in
    // moves_.
    if (!size) {
        throw IoError("The size of " + paths_.CachedPackage(SplitIndexLine(line).key) +
                          " cannot be read (undo journal " + path_ + ")",
                      0);
    }
    Add(kind, *size, line, nullptr);
}

void RunJournal::AddDeletion(std::string_view line, PackageKind kind, std::uint64_t size,
                             const PackageGuid& guid) {
    Add(kind, size, line, &guid);
}

void RunJournal::Add(PackageKind kind, std::uint64_t size, std::string_view line,
                     const PackageGuid* deleted_copy_of) {
    // An open file_ marks the journal as begun, so the head lines go in once, ahead of the first
    // move.
    if (!file_) {
        try {
            file_ = store_.CreateJournal(name_);
        } catch (const IoError& error) {
            throw Failure(error);
        }
        pending_ = JournalBuffer(kPendingRoom);
        pending_.Append(JournalHeadLines(resolved_folder_));
    }
    AppendJournalMoveLine(kind, size, line, deleted_copy_of, file_system_.Separator(), pending_);
    ++moves_;
    // Tested only after a whole line, so the buffer can pass 65,536 bytes; anything less waits for
    // a later Add or for Commit.
    if (pending_.size() >= kPendingBytes) WritePending();
}

bool RunJournal::Commit(std::uint64_t expected_digest) {
    if (!file_) return false;
    // The index's own read errors stand as they are; the journal's carry its place.
    std::unique_ptr<SequentialFile> index = file_system_.OpenReader(paths_.Index());
    JournalIndexLines lines;
    std::uint64_t index_bytes = 0;
    char buffer[kIndexReadBytes];
    // A read of zero bytes ends the loop. An index of 40,000 bytes, read in full pieces, comes as
    // 16,384, 16,384 and 7,232, and their sum goes into the end line.
    while (const std::size_t got = index->Read(buffer, sizeof buffer)) {
        lines.Add(std::string_view(buffer, got), pending_);
        index_bytes += got;
        if (pending_.size() >= kPendingBytes) WritePending();
    }
    index->Close();
    lines.Finish(pending_);
    pending_.Append(JournalExpectLine(expected_digest));
    pending_.Append(JournalEndLine(moves_, index_bytes));
    WritePending();
    try {
        file_->Close();
    } catch (const IoError& error) {
        throw Failure(error);
    }
    file_.reset();
    return true;
}

void RunJournal::WritePending() {
    try {
        file_->Append(pending_.bytes());
    } catch (const IoError& error) {
        throw Failure(error);
    }
    // Reached only when the append worked; after a failure the bytes stay gathered.
    pending_.clear();
}

// Errors from opening, appending and closing all end as false; true is returned only once Close
// has succeeded.
bool RunJournal::AddDigest(std::uint64_t digest) {
    try {
        std::unique_ptr<WritableFile> file = store_.AppendToJournal(name_);
        file->Append(JournalDigestLine(digest));
        file->Close();
        return true;
    } catch (const IoError&) {
        return false;
    }
}

}  // namespace stowfold
