#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/game_folder.h"
#include "core/journal_format.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/journal_store.h"

namespace stowfold {

// Writes the journal of one run on one game folder. Every failure raises
// IoError, its message followed by the journal's place, except AddDigest's.
class RunJournal final {
  public:
    // Raises IoError when the game folder cannot be resolved.
    RunJournal(JournalStore& store, FileSystem& file_system, const GamePaths& paths);

    // A move the run expects to make, in the run's order: the cached package
    // of the line's key to the destination of the line's name of `kind`,
    // with the package's size as the run read it; none, when that read
    // failed, fails the journal. The first move starts the journal.
    void AddMove(std::string_view line, PackageKind kind, std::optional<std::uint64_t> size);
    // A deletion the run expects to make, in the same order: the cached
    // package of the line's key, a copy of the installed file of `size`
    // bytes and of `guid` at the destination of the line's name.
    void AddDeletion(std::string_view line, PackageKind kind, std::uint64_t size,
                     const PackageGuid& guid);
    // Copies the index as it is now, adds `expected_digest`, the digest of
    // the index the run is to write, and puts the journal in place, forced
    // to the disk. False, with the old journal left as it was, when no move
    // was added.
    bool Commit(std::uint64_t expected_digest);
    // After the index was replaced: adds the digest of the index the run
    // wrote and forces it to the disk. False when that failed; the journal
    // then still undoes the run, by its lines.
    bool AddDigest(std::uint64_t digest);

    // Where the journal is kept, for messages.
    const std::string& path() const { return path_; }

  private:
    // Gathers one move, or a deletion when `deleted_copy_of` is set; the
    // first starts the journal.
    void Add(PackageKind kind, std::uint64_t size, std::string_view line,
             const PackageGuid* deleted_copy_of);
    // Hands the gathered lines to the journal's writer.
    void WritePending();
    // The failure `error` of the journal, with its place.
    IoError Failure(const IoError& error) const;

    JournalStore& store_;
    FileSystem& file_system_;
    const GamePaths& paths_;
    std::string resolved_folder_;
    std::string name_;
    std::string path_;
    std::unique_ptr<WritableFile> file_;
    JournalBuffer pending_;
    std::size_t moves_ = 0;
};

// The error that a journal's own failure ends a run or an undo with.
IoError JournalFailure(const IoError& error, const std::string& journal_path);

}  // namespace stowfold
