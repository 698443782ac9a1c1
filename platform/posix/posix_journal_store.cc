#include "platform/posix/posix_journal_store.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/platform.h"
#include "platform/posix/case_blind_resolver.h"
#include "platform/posix/home_folder.h"
#include "platform/posix/io_error_posix.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/unique_fd.h"

namespace stowfold::posix {
namespace {

// The journal folder, or none when neither XDG_STATE_HOME nor a home folder
// is known.
std::optional<std::string> JournalFolder() {
    const std::optional<std::string> state = XdgFolder("XDG_STATE_HOME", "/.local/state");
    if (!state) return std::nullopt;
    return *state + "/stowfold";
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes the folder and every missing folder above it, private to the user;
// 0 or the errno of the mkdir that failed.
int MakeFolders(const std::string& folder) {
    if (folder.empty() || IsFolder(folder)) return 0;
    const std::string parent = HostFolderOf(folder);
    if (parent != folder) {
        if (const int failed = MakeFolders(parent)) return failed;
    }
    if (mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && IsFolder(folder))) return 0;
    return errno;
}

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A new journal, written beside its place under a temporary name and
// renamed over the old one on Close().
class NewJournalFile final : public WritableFile {
  public:
    NewJournalFile(UniqueFd fd, std::string temporary, std::string target)
        : file_(std::move(fd), temporary),
          temporary_(std::move(temporary)),
          target_(std::move(target)) {}
    ~NewJournalFile() override {
        if (!placed_) unlink(temporary_.c_str());
    }

    void Append(std::string_view bytes) override { file_.Append(bytes); }

    void Close() override {
        if (placed_) return;
        file_.Close();
        if (rename(temporary_.c_str(), target_.c_str()) != 0) throw IoErrorFor(errno, target_);
        placed_ = true;
        SyncFolder(HostFolderOf(target_));
    }

  private:
    PosixWritableFile file_;
    std::string temporary_;
    std::string target_;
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
    UniqueFd fd(OpenRetrying(path, O_RDONLY));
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
    UniqueFd fd(OpenRetrying(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0600));
    if (!fd.valid()) throw IoErrorFor(errno, temporary);
    return std::make_unique<NewJournalFile>(std::move(fd), temporary, target);
}

std::unique_ptr<WritableFile> PosixJournalStore::AppendToJournal(const std::string& name) {
    const std::optional<std::string> folder = JournalFolder();
    if (!folder) throw IoError("Invalid filename", ENOENT);
    const std::string path = *folder + "/" + name;
    UniqueFd fd(OpenRetrying(path, O_WRONLY | O_APPEND));
    if (!fd.valid()) throw IoErrorFor(errno, path);
    return std::make_unique<PosixWritableFile>(std::move(fd), path);
}

}  // namespace stowfold::posix

namespace stowfold {

std::unique_ptr<JournalStore> MakeHostJournalStore() {
    return std::make_unique<posix::PosixJournalStore>();
}

}  // namespace stowfold
