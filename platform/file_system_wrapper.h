/*
 * Each override hands its arguments unchanged to the one object bound at construction and returns
 * that object's answer, so results and failures are the target's own.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace stowfold {

// A FileSystem that forwards every call to another one, so that a wrapper
// (a test double that injects a fault, counts calls or rewrites paths)
// overrides only what it changes. The target must outlive the wrapper.
class FileSystemWrapper : public FileSystem {
  public:
    explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

    // The way for a subclass to reach the wrapped object, since target_ is private; a const
    // wrapper still gives mutable access.
    FileSystem& target() const { return target_; }

    char Separator() const override { return target_.Separator(); }
    // Calls the target makes on itself don't come back through the wrapper: overriding FileExists
    // alone leaves NameTaken's answer as it was.
    bool FolderExists(const std::string& path) override { return target_.FolderExists(path); }
    bool FileExists(const std::string& path) override { return target_.FileExists(path); }
    bool NameTaken(const std::string& path) override { return target_.NameTaken(path); }
    bool MoveWithoutReplacing(const std::string& from, const std::string& to) override {
        return target_.MoveWithoutReplacing(from, to);
    }
    bool Remove(const std::string& path) override { return target_.Remove(path); }
    std::optional<std::uint64_t> FileSize(const std::string& path) override {
        return target_.FileSize(path);
    }
    FileAttributes ReadAttributes(const std::string& path) override {
        return target_.ReadAttributes(path);
    }
    bool WriteAttributes(const std::string& path, FileAttributes attributes) override {
        return target_.WriteAttributes(path, attributes);
    }
    // Here `target` is the path parameter, which hides the accessor; target_ is the file system.
    bool ReplaceAtomically(const std::string& replacement, const std::string& target) override {
        return target_.ReplaceAtomically(replacement, target);
    }
    // The caller owns the returned reader, and reads on it bypass this wrapper; to alter them, an
    // override must wrap the reader too.
    std::unique_ptr<SequentialFile> OpenReader(const std::string& path) override {
        return target_.OpenReader(path);
    }
    std::unique_ptr<RandomAccessFile> OpenRandomAccess(const std::string& path) override {
        return target_.OpenRandomAccess(path);
    }
    std::unique_ptr<WritableFile> CreateWriter(const std::string& path) override {
        return target_.CreateWriter(path);
    }
    void ForgetCachedListings() override { target_.ForgetCachedListings(); }

  private:
    // Not owned, and a reference can't be reseated, so a wrapper keeps one target for life.
    FileSystem& target_;
};

}  // namespace stowfold
