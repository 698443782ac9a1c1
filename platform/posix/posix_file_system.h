#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/posix/case_blind_resolver.h"
#include "platform/posix/file_prefetch.h"
#include "platform/posix/part_copies.h"
#include "platform/posix/read_ahead_file.h"
#include "platform/posix/system_calls.h"

namespace stowfold::posix {

// The file system of a POSIX host. Names are resolved without regard to
// case (CaseBlindResolver); the read-only attribute is the owner's write
// bit, and this layer itself refuses to write, delete or replace a
// read-only file, so that root meets the same refusals as a user.
class PosixFileSystem final : public FileSystem {
  public:
    PosixFileSystem();
    // With the given system calls for moving and syncing, so that a test can
    // make them fail or see their order.
    explicit PosixFileSystem(std::shared_ptr<SystemCalls> calls);

    char Separator() const override { return '/'; }
    bool FolderExists(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    // kUnknown when a folder on the way cannot be listed or asked, or a link
    // cannot be followed.
    FilePresence FilePresenceOf(const std::string& path) override;
    // From the listing alone, as the move's own target lookup.
    bool NameTaken(const std::string& path) override;
    bool MoveWithoutReplacing(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
    std::optional<std::uint64_t> FileSize(const std::string& path) override;
    // kAttrReadOnly for a file without the owner's write bit, else kAttrNormal.
    FileAttributes ReadAttributes(const std::string& path) override;
    // Sets or clears read-only; the other bits have no meaning here.
    bool WriteAttributes(const std::string& path, FileAttributes attributes) override;
    bool ReplaceAtomically(const std::string& replacement, const std::string& target) override;
    std::unique_ptr<SequentialFile> OpenReader(const std::string& path) override;
    std::unique_ptr<RandomAccessFile> OpenRandomAccess(const std::string& path) override;
    std::unique_ptr<WritableFile> CreateWriter(const std::string& path) override;
    void ForgetCachedListings() override;

  private:
    // The path resolved into a buffer that the next lookup reuses. A run
    // asks for one package's file several times in a row (its size, then
    // its move), so an entry found is kept for the same text until this
    // object changes a name: asked again, it gives what the listings
    // would.
    const ResolvedPath& Resolved(const std::string& path);
    // Whatever `resolved_` holds is not the answer for any text.
    void ForgetResolved() { resolved_text_.clear(); }

    // Shared with the writers, which sync through it.
    std::shared_ptr<SystemCalls> calls_;
    CaseBlindResolver resolver_;
    // Reused for every lookup, so that asking costs no allocation; a move
    // holds both its ends at once, and a target's lookup takes the other.
    ResolvedPath resolved_;
    ResolvedPath other_resolved_;
    // The ends of the last move that the listings told alone.
    ListedMove listed_move_;
    // The text that `resolved_` is the found entry of, or empty.
    std::string resolved_text_;
    // Left part-copies are looked for once in each folder a run copies into.
    PartCopies part_copies_;
    // Told of every change this object makes to an entry, and stopped
    // whenever the listings are forgotten.
    FilesReadAhead read_ahead_;
    // The files OpenRandomAccess answered from read-ahead heads and that
    // have not opened their file yet: each is opened before any change.
    std::shared_ptr<UnopenedFiles> unopened_ = std::make_shared<UnopenedFiles>();
};

}  // namespace stowfold::posix
