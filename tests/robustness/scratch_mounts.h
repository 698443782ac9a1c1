#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace stowfold::testing {

// A small tmpfs mounted on a fresh folder in a mount namespace private to
// this process (and the children it starts), for a disk that fills up and
// for a second file system. Needs the right to mount: as root, or where
// unprivileged user namespaces are allowed; otherwise mounted() is false and
// why() says what failed.
class ScratchTmpfs {
  public:
    explicit ScratchTmpfs(std::size_t bytes);
    ~ScratchTmpfs();
    ScratchTmpfs(const ScratchTmpfs&) = delete;
    ScratchTmpfs& operator=(const ScratchTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string why_;
};

// A fresh folder on a file system other than that of the temporary folder:
// below /dev/shm when that is another file system, else on a ScratchTmpfs.
// available() is false when neither can be had.
class OtherFileSystemFolder {
  public:
    OtherFileSystemFolder();
    ~OtherFileSystemFolder();
    OtherFileSystemFolder(const OtherFileSystemFolder&) = delete;
    OtherFileSystemFolder& operator=(const OtherFileSystemFolder&) = delete;

    bool available() const { return !path_.empty(); }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::string why_;
    bool owns_tmpfs_ = false;
    std::unique_ptr<ScratchTmpfs> tmpfs_;
};

// True when both paths lie on one file system.
bool SameFileSystem(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace stowfold::testing
