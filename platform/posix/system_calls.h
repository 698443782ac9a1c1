#pragma once

namespace stowfold::posix {

// The system calls whose failures decide how a file is moved. Each returns 0
// or the errno value it failed with. The real calls are the default; a test
// overrides one to make a call fail as a file system without that call, or a
// move across file systems, would make it fail.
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
};

}  // namespace stowfold::posix
