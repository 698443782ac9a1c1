#include "platform/posix/reg_file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/posix/file_form.h"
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
    std::size_t formatted_size = 0;  // of `file`
    std::size_t damaged_line = 0;
};

// The store file, with only the keys at or below `subtree` when one is
// given.
LoadedFile LoadStoreFile(const std::string& path, std::string_view subtree = {}) {
    LoadedFile loaded;
    UniqueFd file = OpenFile(path, O_RDONLY);
    if (!file.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) {
            loaded.status = LoadedFile::Status::kMissing;
            loaded.formatted_size = FormattedSize(loaded.file);
        }
        return loaded;
    }
    std::string bytes;
    // Room for the whole file at once, rather than grown piece by piece.
    struct stat info;
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
    }
    if (ReadAll(file.get(), bytes) != 0) return loaded;
    RegParseResult parsed = ParseRegFile(bytes, subtree);
    if (!parsed.ok) {
        loaded.status = LoadedFile::Status::kDamaged;
        loaded.damaged_line = parsed.line;
        return loaded;
    }
    loaded.status = LoadedFile::Status::kParsed;
    loaded.file = std::move(parsed.file);
    loaded.formatted_size = parsed.formatted_size;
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

// Makes a new temporary file beside `path`, private to the user until it
// takes the old file's form in its place, and gives its name. Invalid when
// it could not be made.
UniqueFd MakeTemporaryFile(const std::string& path, std::string& name) {
    std::string temporary = TemporaryPrefix(path) + "XXXXXX";
    UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.valid()) name = std::move(temporary);
    return file;
}

// Room on the disk for `size` bytes of the file, so that writing them
// later cannot fail for want of space or of the file size limit.
bool ReserveRoom(int fd, std::size_t size) {
    if (size == 0) return true;
    int error_number;
    do {
        error_number = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    } while (error_number == EINTR);
    return error_number == 0;
}

// What to reserve for `size` bytes: whole blocks of 4 KiB, which the file
// takes on the disk anyway, so that the next values of a step seldom need
// another reservation; no more than `size` where the file size limit lies
// below that.
std::size_t RoomFor(std::size_t size) {
    constexpr std::size_t kBlock = 4096;
    const std::size_t blocks = (size + kBlock - 1) / kBlock * kBlock;
    rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < blocks) {
        return size;
    }
    return blocks;
}

// Writes the file's text as the whole of the open file and syncs it.
bool WriteWhole(SystemCalls& calls, int fd, const RegFile& file) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    std::size_t size = 0;
    const bool written = FormatRegFile(file, [&](std::string_view piece) {
        size += piece.size();
        return WriteAll(fd, piece) == 0;
    });
    return written && ::ftruncate(fd, static_cast<off_t>(size)) == 0 && calls.SyncFile(fd) == 0;
}

// Puts the synced temporary file in the place of `path` with the old
// file's form (a link to the store file stays a link) and syncs the folder
// so that the change reaches the disk soon; true when done. On failure the
// temporary file is removed and the old file stays as it was.
bool MoveIntoPlace(SystemCalls& calls, const std::string& temporary, const std::string& path) {
    if (!ReplaceKeepingForm(calls, temporary, path)) {
        calls.Unlink(temporary.c_str());
        return false;
    }
    return true;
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
    // Reads need only the open key; a first write reads the whole file again.
    LoadedFile loaded = LoadStoreFile(file_path_, section_);
    if (loaded.status == LoadedFile::Status::kDamaged) {
        throw SettingsError(DamagedMessage(file_path_, loaded.damaged_line));
    }
    if (loaded.status != LoadedFile::Status::kParsed || !RegKeyExists(loaded.file, section_) ||
        !MayReadAndWrite(file_path_)) {
        return false;
    }
    model_ = std::move(loaded.file);
    FindOpenedKey();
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
        opened_key_ = model_.keys.size() - 1;
        formatted_size_ += FormattedSize(model_.keys.back());
        if (!ReservePending(formatted_size_)) return false;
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
    FindOpenedKey();
    formatted_size_ = loaded.formatted_size;
    return true;
}

RegKey* RegFileStore::OpenedKey() {
    return opened_key_ == kNoKey ? nullptr : &model_.keys[opened_key_];
}

void RegFileStore::FindOpenedKey() {
    const RegKey* key = FindRegKey(model_, section_);
    opened_key_ = key == nullptr ? kNoKey : static_cast<std::size_t>(key - model_.keys.data());
}

bool RegFileStore::ReservePending(std::size_t size) {
    if (pending_fd_.valid()) {
        if (size <= reserved_) return true;
        return Reserve(pending_fd_.get(), size);
    }
    // The step's file is kept only once it has room for a whole copy.
    std::string name;
    UniqueFd file = MakeTemporaryFile(file_path_, name);
    if (!file.valid()) return false;
    reserved_ = 0;
    if (!Reserve(file.get(), size)) {
        file.Close();
        calls_->Unlink(name.c_str());
        return false;
    }
    pending_fd_ = std::move(file);
    pending_ = std::move(name);
    return true;
}

bool RegFileStore::Reserve(int fd, std::size_t size) {
    // The room beyond `size` is only a help: a disk that has room for the
    // size alone takes that.
    const std::size_t room = RoomFor(size);
    if (ReserveRoom(fd, room)) {
        reserved_ = room;
        return true;
    }
    if (room == size || !ReserveRoom(fd, size)) return false;
    reserved_ = size;
    return true;
}

QueryStatus RegFileStore::QueryValue(const std::string& name, ValueType* type, unsigned char* data,
                                     std::uint32_t* size) {
    if (!key_open_ || file_damaged_) return QueryStatus::kFailed;
    if (data != nullptr && size == nullptr) return QueryStatus::kFailed;
    // A key that is there only as the parent of another holds no values.
    const RegKey* key = OpenedKey();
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
    RegKey* key = OpenedKey();
    const bool key_added = key == nullptr;
    std::size_t new_size = formatted_size_;
    if (key_added) {
        model_.keys.push_back({section_, {}});
        key = &model_.keys.back();
        new_size += FormattedSize(*key);
    }
    // The value is stored in its place, and what it replaces kept aside to
    // be put back when the file has no room for it.
    RegValue* stored = FindRegValue(*key, name);
    const bool value_added = stored == nullptr;
    if (value_added) {
        stored = &key->values.emplace_back(RegValue{name, kTypeNone, {}});
    } else {
        new_size -= FormattedSize(*stored);
    }
    const ValueType replaced_type = stored->type;
    std::string replaced_data = std::move(stored->data);
    stored->type = type;
    stored->data =
        size > 0 ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    new_size += FormattedSize(*stored);
    if (ReservePending(new_size)) {
        formatted_size_ = new_size;
        if (key_added) opened_key_ = model_.keys.size() - 1;
        return true;
    }
    if (key_added) {
        model_.keys.pop_back();
    } else if (value_added) {
        key->values.pop_back();
    } else {
        stored->type = replaced_type;
        stored->data = std::move(replaced_data);
    }
    return false;
}

bool RegFileStore::CloseKey() {
    const bool stored = FinishWriting();
    key_open_ = false;
    file_damaged_ = false;
    section_.clear();
    model_ = RegFile();
    opened_key_ = kNoKey;
    formatted_size_ = 0;
    return stored;
}

bool RegFileStore::FinishWriting() {
    bool stored = true;
    if (!pending_.empty()) {
        UniqueFd pending = std::move(pending_fd_);
        const std::string temporary = std::exchange(pending_, {});
        bool written = false;
        try {
            written = WriteWhole(*calls_, pending.get(), model_);
        } catch (const std::bad_alloc&) {
            // No memory for the text: the step fails like a failed write.
        }
        if (pending.Close() == 0 && written) {
            stored = MoveIntoPlace(*calls_, temporary, file_path_);
        } else {
            calls_->Unlink(temporary.c_str());
            stored = false;
        }
    }
    lock_.Close();
    return stored;
}

std::string StoreFilePathFromEnvironment() {
    const std::optional<std::string> base = posix::XdgFolder("XDG_CONFIG_HOME", "/.config");
    if (!base) return {};
    return *base + "/stowfold/user.reg";
}

}  // namespace stowfold::posix
