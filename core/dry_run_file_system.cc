#include "core/dry_run_file_system.h"

#include <utility>

#include "platform/errors.h"

namespace stowfold {

namespace {

// The writer of a file that is never written.
class DroppingFile final : public WritableFile {
  public:
    void Append(std::string_view) override {}
    void Close() override {}
};

constexpr FileAttributes kRefusesWriting = kAttrReadOnly | kAttrHidden | kAttrSystem;

bool HasAny(FileAttributes attributes, FileAttributes bits) {
    return attributes != kInvalidAttributes && (attributes & bits) != 0;
}

}  // namespace

void DryRunFileSystem::Lower(const std::string& path, std::string& key) const {
    key.assign(path);
    locale_.LowerInPlace(key);
}

const NotedPaths::Entry* DryRunFileSystem::Find(const std::string& path) {
    if (noted_.empty()) return nullptr;
    // Lowered into one reused buffer: a run asks about every path it meets.
    Lower(path, lowered_path_);
    return noted_.Find(lowered_path_);
}

void DryRunFileSystem::NoteAbsent(const std::string& path) {
    last_file_asked_.clear();
    Lower(path, lowered_path_);
    noted_.SetAbsent(lowered_path_);
}

void DryRunFileSystem::NoteFile(const std::string& path, std::optional<NotedPaths::Entry> source,
                                const std::string& disk_source) {
    last_file_asked_.clear();
    Lower(path, lowered_path_);
    if (source) {
        noted_.SetFileAs(lowered_path_, *source);
    } else {
        noted_.SetFile(lowered_path_, disk_source);
    }
}

bool DryRunFileSystem::FolderExists(const std::string& path) {
    // The view notes files only: a noted path is a file or nothing.
    if (Find(path) != nullptr) return false;
    return disk_.FolderExists(path);
}

// The view never makes or removes a folder, and notes no file where a
// folder stands, so a folder's answer holds for the view's life.
bool DryRunFileSystem::TargetFolderExists(std::string_view folder) {
    folder_.assign(folder);
    const auto known = target_folders_.find(folder_);
    if (known != target_folders_.end()) return known->second;
    const bool exists = FolderExists(folder_);
    target_folders_.emplace(folder_, exists);
    return exists;
}

bool DryRunFileSystem::DiskFileExists(const std::string& path) {
    // A run asks about a package and then moves it: the second question of
    // the same path, with nothing noted between, has the first's answer.
    if (!last_file_asked_.empty() && path == last_file_asked_) return last_file_answer_;
    last_file_answer_ = disk_.FileExists(path);
    last_file_asked_ = path;
    return last_file_answer_;
}

bool DryRunFileSystem::FileExists(const std::string& path) {
    if (const NotedPaths::Entry* noted = Find(path)) return noted->present;
    return DiskFileExists(path);
}

FilePresence DryRunFileSystem::FilePresenceOf(const std::string& path) {
    if (const NotedPaths::Entry* noted = Find(path)) {
        return noted->present ? FilePresence::kPresent : FilePresence::kAbsent;
    }
    const FilePresence presence = disk_.FilePresenceOf(path);
    // A sure answer is FileExists's too, for the move that follows it.
    if (presence != FilePresence::kUnknown) {
        last_file_answer_ = presence == FilePresence::kPresent;
        last_file_asked_ = path;
    }
    return presence;
}

bool DryRunFileSystem::NameTaken(const std::string& path) {
    if (const NotedPaths::Entry* noted = Find(path)) return noted->present;
    return disk_.NameTaken(path);
}

bool DryRunFileSystem::MoveWithoutReplacing(const std::string& from, const std::string& to) {
    // Each end is lowered and looked up once.
    Lower(from, from_key_);
    Lower(to, to_key_);
    std::optional<NotedPaths::Entry> source;
    if (const NotedPaths::Entry* noted = noted_.Find(from_key_)) source = *noted;
    if (!(source ? source->present : DiskFileExists(from))) return false;
    const NotedPaths::Entry* target = noted_.Find(to_key_);
    if (target != nullptr ? target->present : disk_.NameTaken(to)) return false;
    const std::size_t separator = to.find_last_of(Separator());
    if (separator != std::string::npos &&
        !TargetFolderExists(std::string_view(to).substr(0, separator))) {
        return false;
    }
    last_file_asked_.clear();
    noted_.SetAbsent(from_key_);
    if (source) {
        noted_.SetFileAs(to_key_, *source);
    } else {
        noted_.SetFile(to_key_, from);
    }
    return true;
}

bool DryRunFileSystem::Remove(const std::string& path) {
    if (!FileExists(path) || HasAny(ReadAttributes(path), kAttrReadOnly)) return false;
    NoteAbsent(path);
    return true;
}

std::optional<std::uint64_t> DryRunFileSystem::FileSize(const std::string& path) {
    const NotedPaths::Entry* noted = Find(path);
    if (noted == nullptr) return disk_.FileSize(path);
    if (!noted->present) return std::nullopt;
    // A written file's bytes were dropped; it is taken as empty.
    if (noted->from_size == 0) return 0;
    return disk_.FileSize(std::string(noted_.MovedFrom(*noted)));
}

FileAttributes DryRunFileSystem::ReadAttributes(const std::string& path) {
    const NotedPaths::Entry* noted = Find(path);
    if (noted == nullptr) return disk_.ReadAttributes(path);
    if (!noted->present) return kInvalidAttributes;
    if (noted->from_size == 0) return kAttrNormal;
    return disk_.ReadAttributes(std::string(noted_.MovedFrom(*noted)));
}

bool DryRunFileSystem::WriteAttributes(const std::string& path, FileAttributes attributes) {
    return attributes != kInvalidAttributes && (FileExists(path) || FolderExists(path));
}

bool DryRunFileSystem::ReplaceAtomically(const std::string& replacement,
                                         const std::string& target) {
    if (!FileExists(replacement) || FolderExists(target)) return false;
    if (FileExists(target) && HasAny(ReadAttributes(target), kAttrReadOnly)) return false;
    std::optional<NotedPaths::Entry> source;
    if (const NotedPaths::Entry* noted = Find(replacement)) source = *noted;
    NoteAbsent(replacement);
    NoteFile(target, source, replacement);
    return true;
}

std::unique_ptr<SequentialFile> DryRunFileSystem::OpenReader(const std::string& path) {
    return disk_.OpenReader(path);
}

std::unique_ptr<RandomAccessFile> DryRunFileSystem::OpenRandomAccess(const std::string& path) {
    const NotedPaths::Entry* noted = Find(path);
    if (noted == nullptr) return disk_.OpenRandomAccess(path);
    // A written file's bytes were dropped: there is nothing to read.
    if (!noted->present || noted->from_size == 0) throw IoError("File not found", 0);
    return disk_.OpenRandomAccess(std::string(noted_.MovedFrom(*noted)));
}

std::unique_ptr<WritableFile> DryRunFileSystem::CreateWriter(const std::string& path) {
    if (FolderExists(path) || (FileExists(path) && HasAny(ReadAttributes(path), kRefusesWriting))) {
        // The host's own number for the refusal is not known here; the
        // message is what the run shows.
        throw IoError("File access denied", 0);
    }
    NoteFile(path, std::nullopt, {});
    return std::make_unique<DroppingFile>();
}

}  // namespace stowfold
