#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/noted_paths.h"
#include "platform/file_system.h"
#include "platform/locale.h"

namespace stowfold {

// A view of another file system in which nothing is ever changed: every
// move, removal, replacement and attribute change is checked as the real
// one would check it and, when it would succeed, only noted in memory;
// writers take bytes and drop them. Later questions see what was noted, so a
// name that an earlier move took is taken, and a file moved away is gone.
// Reads go to the disk as it is: a run reads the index, which it never
// moves, and packages, which are read where the view puts them.
//
// Paths compare as equal after lower-casing (the locale's), as the host's
// names do. What the view cannot know it does not foresee: a refusal of the
// host for want of permission or room, and, on a host that can hold two
// names differing only in case in one folder, which of them a move takes.
class DryRunFileSystem final : public FileSystem {
  public:
    DryRunFileSystem(FileSystem& disk, const Locale& locale)
        : disk_(disk), noted_(locale, disk.Separator()) {}

    // Paths that `source` can build again are noted as its references
    // rather than by name. It outlives the view.
    void BuildPathsWith(NotedPaths::PathSource& source) { noted_.BuildPathsWith(source); }

    char Separator() const override { return disk_.Separator(); }
    bool FolderExists(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    bool NameTaken(const std::string& path) override;
    FilePresence FilePresenceOf(const std::string& path) override;
    // Succeeds, in memory, when the source is a file, nothing is at the
    // target and the target's folder exists.
    bool MoveWithoutReplacing(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
    std::optional<std::uint64_t> FileSize(const std::string& path) override;
    FileAttributes ReadAttributes(const std::string& path) override;
    bool WriteAttributes(const std::string& path, FileAttributes attributes) override;
    // Refuses a read-only target, as every host does.
    bool ReplaceAtomically(const std::string& replacement, const std::string& target) override;
    std::unique_ptr<SequentialFile> OpenReader(const std::string& path) override;
    // The disk's file at the path, or the one whose bytes a noted move put
    // there; a file the view removed is not found.
    std::unique_ptr<RandomAccessFile> OpenRandomAccess(const std::string& path) override;
    // "File access denied" where the host refuses to write: a folder, or a
    // read-only, hidden or system file.
    std::unique_ptr<WritableFile> CreateWriter(const std::string& path) override;
    void ForgetCachedListings() override {
        last_file_asked_.clear();
        disk_.ForgetCachedListings();
    }

  private:
    // The view's entry at a path, if it has one; leaves the path's key in
    // key().
    std::optional<NotedPaths::Entry> Find(const std::string& path);
    // FolderExists, asked once per folder: a run moves into a few folders.
    bool TargetFolderExists(const NotedPaths::Key& target, std::string_view folder);
    // The disk's FileExists, remembered for the last path asked; key()
    // holds the path's key.
    bool DiskFileExists(const std::string& path);
    // Remembers the disk's answer for the path whose key key() holds.
    void RememberAsked(const std::string& path, bool present);
    // Notes that nothing is at the key's path; gives the source naming its
    // bytes on the disk.
    NotedPaths::Source NoteAbsent(const NotedPaths::Key& path_key);

    FileSystem& disk_;
    NotedPaths noted_;
    // The key made afresh for each call, the one of the path last asked,
    // which swap places when a path is remembered, and the one of a move's
    // target.
    NotedPaths::Key& key() { return keys_[fresh_]; }
    NotedPaths::Key& asked_key() { return keys_[1 - fresh_]; }
    NotedPaths::Key keys_[2];
    int fresh_ = 0;
    NotedPaths::Key target_key_;
    // By the folder number of a move's target: 0 unknown, 1 missing, 2 there.
    std::vector<std::uint8_t> target_folders_;
    std::string last_file_asked_;
    bool last_file_answer_ = false;
};

}  // namespace stowfold
