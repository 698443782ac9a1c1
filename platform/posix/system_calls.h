#pragma once

namespace stowfold::posix {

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
    virtual int RenameNoReplace(const char* from, const char* to);
    // link(2): EEXIST when `to` exists; EXDEV across file systems.
    virtual int Link(const char* from, const char* to);
    // unlink(2).
    virtual int Unlink(const char* path);
    // rename(2): replaces `to` in one step if it exists.
    virtual int Rename(const char* from, const char* to);
    // fsync(2) of an open file: its data and size reach the disk.
    virtual int SyncFile(int fd);
    // fsync(2) of a folder: the names made, renamed and removed in it reach
    // the disk.
    virtual int SyncFolder(const char* folder);
};

}  // namespace stowfold::posix
