#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace stowfold {

// Attribute bits, with the values Windows gives them. On POSIX only
// kReadOnly has a meaning (the owner's write bit); the others read as clear.
using FileAttributes = std::uint32_t;
inline constexpr FileAttributes kAttrReadOnly = 0x01;
inline constexpr FileAttributes kAttrHidden = 0x02;
inline constexpr FileAttributes kAttrSystem = 0x04;
inline constexpr FileAttributes kAttrArchive = 0x20;
inline constexpr FileAttributes kAttrNormal = 0x80;
inline constexpr FileAttributes kInvalidAttributes = 0xFFFFFFFF;

// A file open for reading from its first byte. Every failure raises IoError.
// The destructor releases the file if Close() was not called (an I/O error
// that ends a run must not leak handles) and never raises.
class SequentialFile {
public:
    virtual ~SequentialFile() = default;
    // Reads up to `room` bytes into `buffer`; returns how many were read,
    // 0 only at the end of the file.
    virtual std::size_t Read(char* buffer, std::size_t room) = 0;
    // Releases the file. Raises IoError when the system reports an error.
    virtual void Close() = 0;
};

// What tells one file from another while both are open: on POSIX the
// device and inode numbers, on Windows the volume serial and file index.
// Two names for one file (a link) give the same identity.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file open for reading at any offset. Every failure raises IoError.
// The destructor releases the file if Close() was not called and never raises.
class RandomAccessFile {
public:
    virtual ~RandomAccessFile() = default;
    // The file's size in bytes when it was opened.
    virtual std::uint64_t Size() const = 0;
    // Which file is open, as found when it was opened.
    virtual FileIdentity Identity() const = 0;
    // Reads up to `room` bytes, from byte `offset` on, into `buffer`; returns
    // how many were read: fewer than `room` only where the file ends, 0 at or
    // past its end. Reads are independent of each other: no position is kept.
    virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t room) = 0;
    // Releases the file. Raises IoError when the system reports an error.
    virtual void Close() = 0;
};

// A file open for writing, created empty. Every failure raises IoError.
// The destructor releases the file if Close() was not called and never raises.
class WritableFile {
public:
    virtual ~WritableFile() = default;
    // Appends the bytes. May buffer; a write that fails raises IoError.
    virtual void Append(std::string_view bytes) = 0;
    // Writes what is buffered, forces the file's data to the disk
    // (fsync / FlushFileBuffers) and releases the file. Raises IoError when
    // any of this fails; the file then counts as released all the same.
    virtual void Close() = 0;
};

// Everything the program does with files. Paths are the program's own texts:
// on POSIX both "/" and "\" separate folders, and every name below an
// existing folder is resolved without regard to case (an exact match wins).
// Only the reader and writer raise; every other operation reports a result.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The separator in the texts a person reads or types: '/' on POSIX,
    // '\\' on Windows. Paths the core builds use it.
    virtual char Separator() const = 0;

    // True iff the path names an existing folder (a trailing separator is allowed).
    virtual bool FolderExists(const std::string& path) = 0;
    // True iff the path names an existing file that is not a folder.
    virtual bool FileExists(const std::string& path) = 0;
    // True iff a file or folder of the path's name exists, compared without
    // regard to case: what stops MoveWithoutReplacing at its target. Like
    // that move, it may answer from the cached listings.
    virtual bool NameTaken(const std::string& path) {
        return FileExists(path) || FolderExists(path);
    }
    // Moves a file. Never replaces: fails, leaving both places as they were,
    // when a file of the target's name exists (names compared without regard
    // to case), when the target's folder is missing, or when the source is
    // missing or cannot be moved. A move to another volume copies, flushes,
    // links into place without replacing, then removes the source, so the
    // file is never in neither place. True iff the file was moved.
    virtual bool MoveWithoutReplacing(const std::string& from, const std::string& to) = 0;
    // Deletes a file; refuses a read-only one. True iff it was deleted.
    virtual bool Remove(const std::string& path) = 0;
    // The size in bytes of an existing file that is not a folder; none when
    // there is no such file or its size cannot be read.
    virtual std::optional<std::uint64_t> FileSize(const std::string& path) = 0;
    // The attribute set, or kInvalidAttributes when the file cannot be read.
    virtual FileAttributes ReadAttributes(const std::string& path) = 0;
    // Sets the attribute set. True iff it was set.
    virtual bool WriteAttributes(const std::string& path, FileAttributes attributes) = 0;
    // Puts `replacement` in the place of `target` in one step, so that there
    // is never a moment without `target`, then makes the change durable
    // (the folder is synced). Refuses, leaving both files as they were, when
    // `target` is read-only. True iff `target` now holds the replacement.
    virtual bool ReplaceAtomically(const std::string& replacement, const std::string& target) = 0;

    // Opens an existing file for reading only. Raises IoError.
    virtual std::unique_ptr<SequentialFile> OpenReader(const std::string& path) = 0;
    // Opens an existing file for reading at any offset, refusing what the
    // reader refuses, with the same messages, and anything but a plain file
    // (a pipe, a device) with "File access denied", without waiting on it.
    // Raises IoError.
    virtual std::unique_ptr<RandomAccessFile> OpenRandomAccess(const std::string& path) = 0;
    // Creates a file, or empties an existing one, for writing. Refuses a
    // read-only (or, on Windows, hidden or system) existing file with
    // "File access denied". Raises IoError.
    virtual std::unique_ptr<WritableFile> CreateWriter(const std::string& path) = 0;

    // Folder listings used for case-blind lookups are cached from their first
    // use until this call, and kept up to date by this object's own
    // operations. A run calls it when it starts and when it ends.
    virtual void ForgetCachedListings() = 0;
};

}  // namespace stowfold
