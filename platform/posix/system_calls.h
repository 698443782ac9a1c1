#pragma once

#include <fcntl.h>

namespace stowfold::posix {

// Where a call finds a file: `name` within the open folder `folder`, or,
// with AT_FDCWD, `name` as a whole path. `path` is always the whole host
// path, for the retry by path and for a reader of the call.
struct FileAt {
    // A whole path: the form of every call that holds no folder open.
    FileAt(const char* whole_path) : folder(AT_FDCWD), name(whole_path), path(whole_path) {}
    FileAt(int folder_fd, const char* name_in_folder, const char* whole_path)
        : folder(folder_fd), name(name_in_folder), path(whole_path) {}

    // The same file by its whole path.
    FileAt ByPath() const { return FileAt(path); }
    bool InHeldFolder() const { return folder != AT_FDCWD; }

    int folder;
    const char* name;
    const char* path;
};

// The system calls that move files and make them durable. Each returns 0 or
// the errno value it failed with. The real calls are the default; a test
// overrides one to make it fail as a file system without that call, or a
// move across file systems, would make it fail, or to see the order in
// which files are written, synced and renamed.
class SystemCalls {
  public:
    virtual ~SystemCalls() = default;
    // renameat2(RENAME_NOREPLACE): EEXIST when `to` exists; EINVAL or ENOSYS
    // where the file system or the kernel lacks the flag; EXDEV across file
    // systems.
    virtual int RenameNoReplace(const FileAt& from, const FileAt& to);
    // linkat(2): EEXIST when `to` exists; EXDEV across file systems.
    virtual int Link(const FileAt& from, const FileAt& to);
    // unlinkat(2) of a file.
    virtual int Unlink(const FileAt& file);
    // rename(2): replaces `to` in one step if it exists.
    virtual int Rename(const char* from, const char* to);
    // fsync(2) of an open file: its data and size reach the disk.
    virtual int SyncFile(int fd);
    // fsync(2) of a folder: the names made, renamed and removed in it reach
    // the disk.
    virtual int SyncFolder(const char* folder);
};

}  // namespace stowfold::posix
