#include "platform/posix/reg_file_store.h"

#include <dirent.h>
#include <fcntl.h>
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
#include "platform/posix/home_folder.h"
#include "platform/posix/reg_file_format.h"

namespace stowfold::posix {
namespace {

constexpr std::string_view kRootSection = "HKEY_CURRENT_USER";

// A name that cannot stand on one line of the file is refused.
bool IsStorableName(std::string_view name) {
    return name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

// An exclusive flock on a file that is never renamed, so that only one
// writer at a time has the store file open for its step. Invalid when the
// lock could not be taken.
UniqueFd TakeLock(const std::string& lock_path) {
    UniqueFd file = OpenFile(lock_path, O_RDWR | O_CREAT, 0600);
    if (!file.valid()) return file;
    int result;
    do {
        result = ::flock(file.get(), LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return UniqueFd();
    return file;
}

struct LoadedFile {
    enum class Status { kParsed, kMissing, kDamaged, kUnreadable };
    Status status = Status::kUnreadable;
    RegFile file;
    std::size_t damaged_line = 0;
};

LoadedFile LoadStoreFile(const std::string& path) {
    LoadedFile loaded;
    UniqueFd file = OpenFile(path, O_RDONLY);
    if (!file.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) loaded.status = LoadedFile::Status::kMissing;
        return loaded;
    }
    std::string bytes;
    if (ReadAll(file.get(), bytes) != 0) return loaded;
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

// Makes the folder and every missing folder above it, private to the user.
bool MakeFolders(const std::string& folder) {
    if (IsFolder(folder)) return true;
    const std::string parent = ParentFolder(folder);
    if (parent != folder && !MakeFolders(parent)) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && IsFolder(folder));
}

std::string TemporaryPrefix(const std::string& path) { return path + ".tmp-"; }

// Writes `bytes` to a new temporary file beside `path`, with the mode of
// the file there, and syncs it. Returns its name, or empty when it could not
// be written whole, in which case nothing is left behind.
std::string WriteTemporaryFile(SystemCalls& calls, const std::string& path,
                               const std::string& bytes) {
    std::string temporary = TemporaryPrefix(path) + "XXXXXX";
    UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.valid()) return {};
    struct stat old_info;
    bool written = true;
    if (::stat(path.c_str(), &old_info) == 0) {
        written = ::fchmod(file.get(), old_info.st_mode & 07777) == 0;
    }
    written = written && WriteAll(file.get(), bytes) == 0 && calls.SyncFile(file.get()) == 0;
    written = file.Close() == 0 && written;
    if (written) return temporary;
    calls.Unlink(temporary.c_str());
    return {};
}

// Renames the synced temporary file over `path`, then syncs the folder so
// that the rename reaches the disk soon. On failure the temporary file is
// removed and the old file stays as it was.
void MoveIntoPlace(SystemCalls& calls, const std::string& temporary, const std::string& path) {
    if (calls.Rename(temporary.c_str(), path.c_str()) != 0) {
        calls.Unlink(temporary.c_str());
        return;
    }
    calls.SyncFolder(ParentFolder(path).c_str());
}

// Every temporary file is made by a writer holding the lock and is renamed
// or removed before it lets go, so one found by the lock's holder was left
// by a writer that died in mid-step: it is removed.
void RemoveStaleTemporaryFiles(const std::string& path) {
    const std::string temporary_prefix = TemporaryPrefix(path);
    const std::string prefix = temporary_prefix.substr(temporary_prefix.rfind('/') + 1);
    DIR* listing = ::opendir(ParentFolder(path).c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::string_view(entry->d_name).starts_with(prefix)) {
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

bool MayReadAndWrite(const std::string& file_path) {
    return ::access(file_path.c_str(), R_OK | W_OK) == 0 &&
           ::access(ParentFolder(file_path).c_str(), W_OK | X_OK) == 0;
}

// True when a new file may be made in the folder, and the file, if it is
// there, may be read and written.
bool MayReplace(const std::string& file_path) {
    struct stat info;
    if (::stat(file_path.c_str(), &info) != 0) {
        return errno == ENOENT && ::access(ParentFolder(file_path).c_str(), W_OK | X_OK) == 0;
    }
    return MayReadAndWrite(file_path);
}

std::string DamagedMessage(const std::string& file_path, std::size_t line) {
    return "Settings file " + file_path + " is damaged at line " + std::to_string(line);
}

}  // namespace

RegFileStore::RegFileStore(std::string file_path, std::shared_ptr<SystemCalls> calls)
    : file_path_(std::move(file_path)), calls_(std::move(calls)) {}

RegFileStore::~RegFileStore() { CloseKey(); }

bool RegFileStore::OpenKey(const std::string& path, bool create) {
    CloseKey();
    if (file_path_.empty() || !IsStorableName(path)) return false;
    section_ = std::string(kRootSection);
    if (!path.empty()) section_ += "\\" + path;
    if (create ? OpenCreating() : OpenExisting()) return true;
    CloseKey();
    return false;
}

bool RegFileStore::OpenExisting() {
    LoadedFile loaded = LoadStoreFile(file_path_);
    if (loaded.status == LoadedFile::Status::kDamaged) {
        throw SettingsError(DamagedMessage(file_path_, loaded.damaged_line));
    }
    if (loaded.status != LoadedFile::Status::kParsed || !RegKeyExists(loaded.file, section_) ||
        !MayReadAndWrite(file_path_)) {
        return false;
    }
    model_ = std::move(loaded.file);
    key_open_ = true;
    return true;
}

bool RegFileStore::OpenCreating() {
    if (!MakeFolders(ParentFolder(file_path_))) return false;
    if (!LockAndLoad()) {
        // Open over a damaged file, so that each write fails by name and the
        // file stays as it is.
        key_open_ = file_damaged_;
        return key_open_;
    }
    if (!MayReplace(file_path_)) return false;
    // A new key is written now, so that it is there after the close even
    // when no value is set in it.
    if (!RegKeyExists(model_, section_)) {
        model_.keys.push_back({section_, {}});
        if (!WritePending()) return false;
    }
    key_open_ = true;
    return true;
}

bool RegFileStore::LockAndLoad() {
    lock_ = TakeLock(file_path_ + ".lock");
    if (!lock_.valid()) return false;
    RemoveStaleTemporaryFiles(file_path_);
    LoadedFile loaded = LoadStoreFile(file_path_);
    file_damaged_ = loaded.status == LoadedFile::Status::kDamaged;
    if (loaded.status != LoadedFile::Status::kParsed &&
        loaded.status != LoadedFile::Status::kMissing) {
        // Nothing will be written, so no other writer need wait.
        lock_.Close();
        return false;
    }
    model_ = std::move(loaded.file);
    return true;
}

bool RegFileStore::WritePending() {
    std::string written = WriteTemporaryFile(*calls_, file_path_, FormatRegFile(model_));
    if (written.empty()) return false;
    if (!pending_.empty()) calls_->Unlink(pending_.c_str());
    pending_ = std::move(written);
    return true;
}

QueryStatus RegFileStore::QueryValue(const std::string& name, ValueType* type, unsigned char* data,
                                     std::uint32_t* size) {
    if (!key_open_ || file_damaged_) return QueryStatus::kFailed;
    if (data != nullptr && size == nullptr) return QueryStatus::kFailed;
    // A key that is there only as the parent of another holds no values.
    const RegKey* key = FindRegKey(model_, section_);
    if (key == nullptr) return QueryStatus::kNotFound;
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
    // A key opened only for reading is read again under the lock at its
    // first write, so that nothing another writer stored since is lost.
    if (!lock_.valid() && !LockAndLoad()) return false;
    RegFile before = model_;
    RegKey* key = FindRegKey(model_, section_);
    if (key == nullptr) {
        model_.keys.push_back({section_, {}});
        key = &model_.keys.back();
    }
    std::string bytes;
    if (size > 0) bytes.assign(reinterpret_cast<const char*>(data), size);
    SetRegValue(*key, name, type, std::move(bytes));
    if (WritePending()) return true;
    model_ = std::move(before);
    return false;
}

void RegFileStore::CloseKey() {
    FinishWriting();
    key_open_ = false;
    file_damaged_ = false;
    section_.clear();
    model_ = RegFile();
}

void RegFileStore::FinishWriting() {
    if (!pending_.empty()) MoveIntoPlace(*calls_, std::exchange(pending_, {}), file_path_);
    lock_.Close();
}

std::string StoreFilePathFromEnvironment() {
    const std::optional<std::string> base = posix::XdgFolder("XDG_CONFIG_HOME", "/.config");
    if (!base) return {};
    return *base + "/stowfold/user.reg";
}

}  // namespace stowfold::posix
