#include "platform/posix/posix_journal_store.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <utility>

#include "platform/posix/case_blind_resolver.h"
#include "platform/posix/home_folder.h"
#include "platform/posix/io_error_posix.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_io.h"

namespace stowfold::posix {
namespace {

// The journal folder, or none when neither XDG_STATE_HOME nor a home folder
// is known.
std::optional<std::string> JournalFolder() {
    const std::optional<std::string> state = XdgFolder("XDG_STATE_HOME", "/.local/state");
    if (!state) return std::nullopt;
    return *state + "/stowfold";
}

// Makes the folder and every missing folder above it, private to the user;
// 0 or the errno of the mkdir that failed.
int MakeFolders(const std::string& folder) {
    if (folder.empty() || IsFolder(folder)) return 0;
    const std::string parent = ParentFolder(folder);
    if (parent != folder) {
        if (const int failed = MakeFolders(parent)) return failed;
    }
    if (mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && IsFolder(folder))) return 0;
    return errno;
}

// Bytes written to a new journal at a time.
constexpr std::size_t kPieceBytes = 64 * 1024;

// A new journal, written beside its place under a temporary name and
// renamed over the old one on Close(). The disk is set to write each piece
// as soon as it is written, while the run goes on, so that the one sync in
// Close() finds little left to write.
class NewJournalFile final : public WritableFile {
  public:
    NewJournalFile(UniqueFd fd, std::string temporary, std::string target,
                   std::shared_ptr<SystemCalls> calls)
        : fd_(std::move(fd)),
          temporary_(std::move(temporary)),
          target_(std::move(target)),
          calls_(std::move(calls)) {}
    ~NewJournalFile() override {
        if (!placed_) calls_->Unlink(temporary_.c_str());
    }

    void Append(std::string_view bytes) override {
        // A whole piece goes out as it is, with no copy.
        if (gathered_.empty() && bytes.size() >= kPieceBytes) {
            Write(bytes);
            return;
        }
        gathered_.append(bytes);
        if (gathered_.size() >= kPieceBytes) WriteGathered();
    }

    void Close() override {
        if (placed_) return;
        try {
            WriteGathered();
            if (const int failed = calls_->SyncFile(fd_.get())) throw IoErrorFor(failed, temporary_);
        } catch (const IoError&) {
            fd_.Close();
            throw;
        }
        if (const int failed = fd_.Close()) throw IoErrorFor(failed, temporary_);
        if (const int failed = calls_->Rename(temporary_.c_str(), target_.c_str())) {
            throw IoErrorFor(failed, target_);
        }
        placed_ = true;
        calls_->SyncFolder(ParentFolder(target_).c_str());
    }

  private:
    void Write(std::string_view bytes) {
        if (!fd_.valid()) throw OtherIoError(EBADF);
        if (const int failed = WriteAll(fd_.get(), bytes)) throw IoErrorFor(failed, temporary_);
#if defined(__linux__)
        // Only a start: it waits for no write and reports nothing that the
        // sync would not.
        sync_file_range(fd_.get(), static_cast<off_t>(written_), static_cast<off_t>(bytes.size()),
                        SYNC_FILE_RANGE_WRITE);
#endif
        written_ += bytes.size();
    }

    // The bytes gathered go out, also when the write fails: a failed write is
    // never repeated.
    void WriteGathered() {
        if (gathered_.empty()) return;
        try {
            Write(gathered_);
        } catch (const IoError&) {
            gathered_.clear();
            throw;
        }
        gathered_.clear();
    }

    UniqueFd fd_;
    std::string temporary_;
    std::string target_;
    std::shared_ptr<SystemCalls> calls_;
    std::string gathered_;
    std::uint64_t written_ = 0;
    bool placed_ = false;
};

}  // namespace

std::optional<std::string> PosixJournalStore::ResolveFolder(const std::string& folder) {
    std::string text = folder;
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    if (text.empty()) return std::nullopt;
    CaseBlindResolver resolver;
    const ResolvedPath resolved = resolver.Resolve(text);
    char real[PATH_MAX];
    if (realpath(resolved.host.c_str(), real) == nullptr || !IsFolder(real)) return std::nullopt;
    return std::string(real);
}

std::string PosixJournalStore::PathOf(const std::string& name) {
    const std::optional<std::string> folder = JournalFolder();
    return folder ? *folder + "/" + name : name;
}

std::unique_ptr<SequentialFile> PosixJournalStore::OpenJournal(const std::string& name) {
    const std::optional<std::string> folder = JournalFolder();
    if (!folder) return nullptr;
    const std::string path = *folder + "/" + name;
    UniqueFd fd = OpenFile(path, O_RDONLY);
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) return nullptr;
        throw IoErrorFor(errno, path);
    }
    return std::make_unique<PosixSequentialFile>(std::move(fd), path);
}

std::unique_ptr<WritableFile> PosixJournalStore::CreateJournal(const std::string& name) {
    const std::optional<std::string> folder = JournalFolder();
    if (!folder) throw IoError("Invalid filename", ENOENT);
    if (const int failed = MakeFolders(*folder)) throw IoErrorFor(failed, *folder + "/" + name);
    const std::string target = *folder + "/" + name;
    // One temporary name per journal: a part-written file that a killed run
    // left is emptied and used again.
    const std::string temporary = target + ".tmp";
    UniqueFd fd = OpenFile(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!fd.valid()) throw IoErrorFor(errno, temporary);
    return std::make_unique<NewJournalFile>(std::move(fd), temporary, target, calls_);
}

std::unique_ptr<WritableFile> PosixJournalStore::AppendToJournal(const std::string& name) {
    const std::optional<std::string> folder = JournalFolder();
    if (!folder) throw IoError("Invalid filename", ENOENT);
    const std::string path = *folder + "/" + name;
    UniqueFd fd = OpenFile(path, O_WRONLY | O_APPEND);
    if (!fd.valid()) throw IoErrorFor(errno, path);
    return std::make_unique<PosixWritableFile>(std::move(fd), path, calls_);
}

}  // namespace stowfold::posix
