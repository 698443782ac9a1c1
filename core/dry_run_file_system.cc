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

std::string DryRunFileSystem::Key(const std::string& path) const {
    std::string key = path;
    locale_.LowerInPlace(key);
    return key;
}

const DryRunFileSystem::Noted* DryRunFileSystem::Find(const std::string& path) {
    if (noted_.empty()) return nullptr;
    // Lowered into one reused buffer: a run asks about every path it meets.
    lowered_path_.assign(path);
    locale_.LowerInPlace(lowered_path_);
    const auto found = noted_.find(lowered_path_);
    return found == noted_.end() ? nullptr : &found->second;
}

void DryRunFileSystem::Note(const std::string& path, Noted noted) {
    noted_[Key(path)] = std::move(noted);
}

bool DryRunFileSystem::FolderExists(const std::string& path) {
    // The view notes files only: a noted path is a file or nothing.
    if (Find(path) != nullptr) return false;
    return disk_.FolderExists(path);
}

// The view never makes or removes a folder, and notes no file where a
// folder stands, so a folder's answer holds for the view's life.
bool DryRunFileSystem::TargetFolderExists(const std::string& folder) {
    const auto known = target_folders_.find(folder);
    if (known != target_folders_.end()) return known->second;
    const bool exists = FolderExists(folder);
    target_folders_.emplace(folder, exists);
    return exists;
}

bool DryRunFileSystem::FileExists(const std::string& path) {
    if (const Noted* noted = Find(path)) return noted->present;
    return disk_.FileExists(path);
}

bool DryRunFileSystem::NameTaken(const std::string& path) {
    if (const Noted* noted = Find(path)) return noted->present;
    return disk_.NameTaken(path);
}

bool DryRunFileSystem::MoveWithoutReplacing(const std::string& from, const std::string& to) {
    if (!FileExists(from) || NameTaken(to)) return false;
    const std::size_t separator = to.find_last_of(Separator());
    if (separator != std::string::npos && !TargetFolderExists(to.substr(0, separator))) {
        return false;
    }
    const Noted* source = Find(from);
    Noted moved{true, source != nullptr ? source->moved_from : from};
    Note(from, Noted{});
    Note(to, std::move(moved));
    return true;
}

bool DryRunFileSystem::Remove(const std::string& path) {
    if (!FileExists(path) || HasAny(ReadAttributes(path), kAttrReadOnly)) return false;
    Note(path, Noted{});
    return true;
}

std::optional<std::uint64_t> DryRunFileSystem::FileSize(const std::string& path) {
    const Noted* noted = Find(path);
    if (noted == nullptr) return disk_.FileSize(path);
    if (!noted->present) return std::nullopt;
    // A written file's bytes were dropped; it is taken as empty.
    if (noted->moved_from.empty()) return 0;
    return disk_.FileSize(noted->moved_from);
}

FileAttributes DryRunFileSystem::ReadAttributes(const std::string& path) {
    const Noted* noted = Find(path);
    if (noted == nullptr) return disk_.ReadAttributes(path);
    if (!noted->present) return kInvalidAttributes;
    if (noted->moved_from.empty()) return kAttrNormal;
    return disk_.ReadAttributes(noted->moved_from);
}

bool DryRunFileSystem::WriteAttributes(const std::string& path, FileAttributes attributes) {
    return attributes != kInvalidAttributes && (FileExists(path) || FolderExists(path));
}

bool DryRunFileSystem::ReplaceAtomically(const std::string& replacement,
                                         const std::string& target) {
    if (!FileExists(replacement) || FolderExists(target)) return false;
    if (FileExists(target) && HasAny(ReadAttributes(target), kAttrReadOnly)) return false;
    const Noted* source = Find(replacement);
    Noted replaced{true, source != nullptr ? source->moved_from : replacement};
    Note(replacement, Noted{});
    Note(target, std::move(replaced));
    return true;
}

std::unique_ptr<SequentialFile> DryRunFileSystem::OpenReader(const std::string& path) {
    return disk_.OpenReader(path);
}

std::unique_ptr<RandomAccessFile> DryRunFileSystem::OpenRandomAccess(const std::string& path) {
    const Noted* noted = Find(path);
    if (noted == nullptr) return disk_.OpenRandomAccess(path);
    // A written file's bytes were dropped: there is nothing to read.
    if (!noted->present || noted->moved_from.empty()) throw IoError("File not found", 0);
    return disk_.OpenRandomAccess(noted->moved_from);
}

std::unique_ptr<WritableFile> DryRunFileSystem::CreateWriter(const std::string& path) {
    if (FolderExists(path) || (FileExists(path) && HasAny(ReadAttributes(path), kRefusesWriting))) {
        // The host's own number for the refusal is not known here; the
        // message is what the run shows.
        throw IoError("File access denied", 0);
    }
    Note(path, Noted{true, {}});
    return std::make_unique<DroppingFile>();
}

}  // namespace stowfold
