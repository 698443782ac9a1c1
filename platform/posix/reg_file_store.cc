#include "platform/posix/reg_file_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/posix/reg_file_format.h"

namespace stowfold {
namespace {

constexpr std::string_view kRootSection = "HKEY_CURRENT_USER";

// A name that cannot stand on one line of the file is refused.
bool IsStorableName(std::string_view name) {
    return name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

std::string ParentFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

class FileDescriptor final {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, so that a failing close can be seen.
    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Held from construction to destruction: an exclusive flock on a file that
// is never renamed, so every writer of the store file waits for the others.
class StoreLock final {
  public:
    explicit StoreLock(const std::string& lock_path)
        : file_(OpenRetrying(lock_path.c_str(), O_RDWR | O_CREAT, 0600)) {
        if (!file_.valid()) return;
        int result;
        do {
            result = ::flock(file_.get(), LOCK_EX);
        } while (result != 0 && errno == EINTR);
        held_ = result == 0;
    }
    bool held() const { return held_; }

  private:
    FileDescriptor file_;
    bool held_ = false;
};

struct LoadedFile {
    enum class Status { kParsed, kMissing, kDamaged, kUnreadable };
    Status status = Status::kUnreadable;
    RegFile file;
    std::size_t damaged_line = 0;
};

LoadedFile LoadStoreFile(const std::string& path) {
    LoadedFile loaded;
    FileDescriptor file(OpenRetrying(path.c_str(), O_RDONLY));
    if (!file.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) loaded.status = LoadedFile::Status::kMissing;
        return loaded;
    }
    std::string bytes;
    char buffer[16384];
    while (true) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return loaded;
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    RegParseResult parsed = ParseRegFile(bytes);
    if (!parsed.ok) {
        loaded.status = LoadedFile::Status::kDamaged;
        loaded.damaged_line = parsed.line;
        return loaded;
    }
    loaded.status = LoadedFile::Status::kParsed;
    loaded.file = std::move(parsed.file);
    return loaded;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes the folder and every missing folder above it, private to the user.
bool MakeFolders(const std::string& folder) {
    if (IsFolder(folder)) return true;
    const std::string parent = ParentFolder(folder);
    if (parent != folder && !MakeFolders(parent)) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && IsFolder(folder));
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Writes `bytes` to a temporary file beside `path`, syncs it and renames it
// over `path`; the old file stays whole until the rename. The temporary file
// is removed on every failure.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
    std::string temporary = path + ".tmp-XXXXXX";
    FileDescriptor file(::mkstemp(temporary.data()));
    if (!file.valid()) return false;
    struct stat old_info;
    bool written = true;
    if (::stat(path.c_str(), &old_info) == 0) {
        written = ::fchmod(file.get(), old_info.st_mode & 07777) == 0;
    }
    written = written && WriteAll(file.get(), bytes) && ::fsync(file.get()) == 0;
    written = file.Close() && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename is done and the value stored; syncing the folder only makes
    // it reach the disk sooner, so its failure is no failure of the write.
    FileDescriptor folder(OpenRetrying(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY));
    if (folder.valid()) ::fsync(folder.get());
    return true;
}

bool MayReadAndWrite(const std::string& file_path) {
    return ::access(file_path.c_str(), R_OK | W_OK) == 0 &&
           ::access(ParentFolder(file_path).c_str(), W_OK | X_OK) == 0;
}

std::string DamagedMessage(const std::string& file_path, std::size_t line) {
    return "Settings file " + file_path + " is damaged at line " + std::to_string(line);
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

RegFileStore::RegFileStore(std::string file_path) : file_path_(std::move(file_path)) {}

bool RegFileStore::OpenKey(const std::string& path, bool create) {
    CloseKey();
    if (file_path_.empty() || !IsStorableName(path)) return false;
    section_ = std::string(kRootSection);
    if (!path.empty()) section_ += "\\" + path;
    return create ? OpenCreating() : OpenExisting();
}

bool RegFileStore::OpenExisting() {
    const LoadedFile loaded = LoadStoreFile(file_path_);
    if (loaded.status == LoadedFile::Status::kDamaged) {
        throw SettingsError(DamagedMessage(file_path_, loaded.damaged_line));
    }
    key_open_ = loaded.status == LoadedFile::Status::kParsed &&
                RegKeyExists(loaded.file, section_) && MayReadAndWrite(file_path_);
    return key_open_;
}

bool RegFileStore::OpenCreating() {
    if (!MakeFolders(ParentFolder(file_path_))) return false;
    StoreLock lock(file_path_ + ".lock");
    if (!lock.held()) return false;
    LoadedFile loaded = LoadStoreFile(file_path_);
    switch (loaded.status) {
        case LoadedFile::Status::kUnreadable:
            return false;
        case LoadedFile::Status::kDamaged:
            // Open, so that each write fails by name and the file stays as it is.
            file_damaged_ = true;
            key_open_ = true;
            return true;
        case LoadedFile::Status::kParsed:
            if (!MayReadAndWrite(file_path_)) return false;
            break;
        case LoadedFile::Status::kMissing:
            break;
    }
    if (!RegKeyExists(loaded.file, section_)) {
        loaded.file.keys.push_back({section_, {}});
        if (!ReplaceFile(file_path_, FormatRegFile(loaded.file))) return false;
    }
    key_open_ = true;
    return true;
}

QueryStatus RegFileStore::QueryValue(const std::string& name, ValueType* type, unsigned char* data,
                                     std::uint32_t* size) {
    if (!key_open_ || file_damaged_) return QueryStatus::kFailed;
    if (data != nullptr && size == nullptr) return QueryStatus::kFailed;
    const LoadedFile loaded = LoadStoreFile(file_path_);
    if (loaded.status != LoadedFile::Status::kParsed) return QueryStatus::kFailed;
    const RegKey* key = FindRegKey(loaded.file, section_);
    if (key == nullptr) {
        // A key that is there only as the parent of another holds no values;
        // one that is gone altogether was deleted while open.
        return RegKeyExists(loaded.file, section_) ? QueryStatus::kNotFound : QueryStatus::kFailed;
    }
    const RegValue* value = FindRegValue(*key, name);
    if (value == nullptr) return QueryStatus::kNotFound;
    if (type != nullptr) *type = value->type;
    const auto needed = static_cast<std::uint32_t>(value->data.size());
    if (data != nullptr) {
        if (*size < needed) {
            *size = needed;
            return QueryStatus::kMoreData;
        }
        std::memcpy(data, value->data.data(), needed);
    }
    if (size != nullptr) *size = needed;
    return QueryStatus::kOk;
}

bool RegFileStore::SetValue(const std::string& name, ValueType type, const unsigned char* data,
                            std::uint32_t size) {
    if (!key_open_ || file_damaged_ || !IsStorableName(name)) return false;
    if (data == nullptr && size > 0) return false;
    StoreLock lock(file_path_ + ".lock");
    if (!lock.held()) return false;
    LoadedFile loaded = LoadStoreFile(file_path_);
    if (loaded.status != LoadedFile::Status::kParsed &&
        loaded.status != LoadedFile::Status::kMissing) {
        return false;
    }
    RegKey* key = FindRegKey(loaded.file, section_);
    if (key == nullptr) {
        loaded.file.keys.push_back({section_, {}});
        key = &loaded.file.keys.back();
    }
    std::string bytes;
    if (size > 0) bytes.assign(reinterpret_cast<const char*>(data), size);
    SetRegValue(*key, name, type, std::move(bytes));
    return ReplaceFile(file_path_, FormatRegFile(loaded.file));
}

void RegFileStore::CloseKey() {
    key_open_ = false;
    file_damaged_ = false;
    section_.clear();
}

std::string StoreFilePathFromEnvironment() {
    std::string base;
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored, like an unset one.
    if (config_home != nullptr && config_home[0] == '/') {
        base = config_home;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) return {};
        base = home + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base == "/") base.clear();
    return base + "/stowfold/user.reg";
}

}  // namespace stowfold
