#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/file_prefetch.h"
#include "platform/posix/posix_io.h"

namespace stowfold::posix {

class UnopenedFiles;

// A file whose head was read ahead: Size(), Identity() and reads within
// the head are answered from it, so that reading a package's header costs
// the owner no system call. A read past the head opens the file then, by
// its path; a file there of another identity or size than the one read
// ahead fails that read with the error of a file not found, so that its
// bytes are never taken for the first file's. The file system opens every
// such file before it changes anything (UnopenedFiles), so that each
// reads what a file opened at once would: its own change never makes the
// difference.
class ReadAheadFile final : public RandomAccessFile {
  public:
    ReadAheadFile(std::string host_path, const FileHead& head,
                  std::shared_ptr<UnopenedFiles> unopened);
    ~ReadAheadFile() override;
    ReadAheadFile(const ReadAheadFile&) = delete;
    ReadAheadFile& operator=(const ReadAheadFile&) = delete;

    std::uint64_t Size() const override { return head_.size; }
    FileIdentity Identity() const override { return head_.identity; }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t room) override;
    void Close() override;

    // Opens the file by its path, if it is not yet; a failure is kept for
    // every later read. Never raises.
    void Open();

  private:
    enum class State { kUnopened, kOpen, kFailed, kClosed };

    // Whether the read lies in what the head holds: within its bytes, or
    // anywhere when they are the whole file.
    bool IsInHead(std::uint64_t offset, std::size_t room) const;

    const std::string host_path_;
    const FileHead head_;
    std::shared_ptr<UnopenedFiles> unopened_;
    State state_ = State::kUnopened;
    UniqueFd fd_;
    int error_number_ = 0;
};

// The read-ahead files of one file system not opened yet; only its owner
// thread touches them.
class UnopenedFiles final {
  public:
    void Add(ReadAheadFile* file) { files_.push_back(file); }
    void Remove(ReadAheadFile* file);
    // Opens each, before the file system changes a file.
    void OpenAll();

  private:
    std::vector<ReadAheadFile*> files_;
};

}  // namespace stowfold::posix
