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

std::optional<NotedPaths::Entry> DryRunFileSystem::Find(const std::string& path) {
    noted_.KeyOf(path, key());
    return noted_.Find(key());
}

NotedPaths::Source DryRunFileSystem::NoteAbsent(const NotedPaths::Key& path_key) {
    last_file_asked_.clear();
    return noted_.SetAbsent(path_key);
}

bool DryRunFileSystem::FolderExists(const std::string& path) {
    // The view notes files only: a noted path is a file or nothing.
    if (Find(path)) return false;
    return disk_.FolderExists(path);
}

// The view never makes or removes a folder, and notes no file where a
// folder stands, so a folder's answer holds for the view's life.
bool DryRunFileSystem::TargetFolderExists(const NotedPaths::Key& target,
                                          std::string_view folder) {
    const std::uint32_t number = NotedPaths::FolderNumber(target);
    if (number >= target_folders_.size()) target_folders_.resize(number + 1, 0);
    if (target_folders_[number] == 0) {
        // Its own key: the move's keys are in use.
        NotedPaths::Key folder_key;
        noted_.KeyOf(folder, folder_key);
        const bool exists = !noted_.Find(folder_key) && disk_.FolderExists(std::string(folder));
        target_folders_[number] = exists ? 2 : 1;
    }
    return target_folders_[number] == 2;
}

void DryRunFileSystem::RememberAsked(const std::string& path, bool present) {
    last_file_asked_ = path;
    last_file_answer_ = present;
    fresh_ = 1 - fresh_;
}

bool DryRunFileSystem::DiskFileExists(const std::string& path) {
    // A run asks about a package and then moves it: the second question of
    // the same path, with nothing noted between, has the first's answer.
    if (!last_file_asked_.empty() && path == last_file_asked_) return last_file_answer_;
    RememberAsked(path, disk_.FileExists(path));
    return last_file_answer_;
}

bool DryRunFileSystem::FileExists(const std::string& path) {
    if (const std::optional<NotedPaths::Entry> noted = Find(path)) return noted->present;
    return DiskFileExists(path);
}

FilePresence DryRunFileSystem::FilePresenceOf(const std::string& path) {
    if (const std::optional<NotedPaths::Entry> noted = Find(path)) {
        return noted->present ? FilePresence::kPresent : FilePresence::kAbsent;
    }
    const FilePresence presence = disk_.FilePresenceOf(path);
    // A sure answer is FileExists's too, for the move that follows it.
    if (presence != FilePresence::kUnknown) RememberAsked(path, presence == FilePresence::kPresent);
    return presence;
}

bool DryRunFileSystem::NameTaken(const std::string& path) {
    if (const std::optional<NotedPaths::Entry> noted = Find(path)) return noted->present;
    return disk_.NameTaken(path);
}

bool DryRunFileSystem::MoveWithoutReplacing(const std::string& from, const std::string& to) {
    // The path last asked about has not been noted since, and its key is
    // at hand: a run asks about a package and then moves it.
    std::optional<NotedPaths::Entry> source;
    if (!last_file_asked_.empty() && from == last_file_asked_) {
        if (!last_file_answer_) return false;
    } else {
        source = Find(from);
        if (!(source ? source->present : DiskFileExists(from))) return false;
    }
    // DiskFileExists kept the key of an unnoted `from` as the one asked.
    const NotedPaths::Key& from_key = source ? key() : asked_key();
    noted_.KeyOf(to, target_key_);
    const std::optional<NotedPaths::Entry> target = noted_.Find(target_key_);
    if (target ? target->present : disk_.NameTaken(to)) return false;
    const std::size_t folder_size = NotedPaths::FolderSize(target_key_);
    if (folder_size != 0 &&
        !TargetFolderExists(target_key_, std::string_view(to).substr(0, folder_size - 1))) {
        return false;
    }
    const NotedPaths::Source moved = NoteAbsent(from_key);
    noted_.SetFile(target_key_, source ? source->source : moved);
    return true;
}

bool DryRunFileSystem::Remove(const std::string& path) {
    if (!FileExists(path) || HasAny(ReadAttributes(path), kAttrReadOnly)) return false;
    noted_.KeyOf(path, key());
    NoteAbsent(key());
    return true;
}

std::optional<std::uint64_t> DryRunFileSystem::FileSize(const std::string& path) {
    const std::optional<NotedPaths::Entry> noted = Find(path);
    if (!noted) {
        const std::optional<std::uint64_t> size = disk_.FileSize(path);
        // A size is FileExists's answer too, for the move that follows it.
        if (size) RememberAsked(path, true);
        return size;
    }
    if (!noted->present) return std::nullopt;
    // A written file's bytes were dropped; it is taken as empty.
    if (noted->source == NotedPaths::kWritten) return 0;
    return disk_.FileSize(noted_.PathOf(noted->source));
}

FileAttributes DryRunFileSystem::ReadAttributes(const std::string& path) {
    const std::optional<NotedPaths::Entry> noted = Find(path);
    if (!noted) return disk_.ReadAttributes(path);
    if (!noted->present) return kInvalidAttributes;
    if (noted->source == NotedPaths::kWritten) return kAttrNormal;
    return disk_.ReadAttributes(noted_.PathOf(noted->source));
}

bool DryRunFileSystem::WriteAttributes(const std::string& path, FileAttributes attributes) {
    return attributes != kInvalidAttributes && (FileExists(path) || FolderExists(path));
}

bool DryRunFileSystem::ReplaceAtomically(const std::string& replacement,
                                         const std::string& target) {
    if (!FileExists(replacement) || FolderExists(target)) return false;
    if (FileExists(target) && HasAny(ReadAttributes(target), kAttrReadOnly)) return false;
    const std::optional<NotedPaths::Entry> source = Find(replacement);
    const NotedPaths::Source replaced = NoteAbsent(key());
    noted_.KeyOf(target, key());
    noted_.SetFile(key(), source ? source->source : replaced);
    return true;
}

std::unique_ptr<SequentialFile> DryRunFileSystem::OpenReader(const std::string& path) {
    return disk_.OpenReader(path);
}

std::unique_ptr<RandomAccessFile> DryRunFileSystem::OpenRandomAccess(const std::string& path) {
    const std::optional<NotedPaths::Entry> noted = Find(path);
    if (!noted) {
        std::unique_ptr<RandomAccessFile> file = disk_.OpenRandomAccess(path);
        // An open file is FileExists's answer too, for the move that follows it.
        RememberAsked(path, true);
        return file;
    }
    // A written file's bytes were dropped: there is nothing to read.
    if (!noted->present || noted->source == NotedPaths::kWritten) {
        throw IoError("File not found", 0);
    }
    return disk_.OpenRandomAccess(noted_.PathOf(noted->source));
}

std::unique_ptr<WritableFile> DryRunFileSystem::CreateWriter(const std::string& path) {
    if (FolderExists(path) || (FileExists(path) && HasAny(ReadAttributes(path), kRefusesWriting))) {
        // The host's own number for the refusal is not known here; the
        // message is what the run shows.
        throw IoError("File access denied", 0);
    }
    last_file_asked_.clear();
    noted_.KeyOf(path, key());
    noted_.SetFile(key(), NotedPaths::kWritten);
    return std::make_unique<DroppingFile>();
}

}  // namespace stowfold
