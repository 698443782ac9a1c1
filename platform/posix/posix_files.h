#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/system_calls.h"

namespace stowfold::posix {

// Reads an open descriptor; errors are reported for `host_path`.
class PosixSequentialFile final : public SequentialFile {
  public:
    PosixSequentialFile(UniqueFd fd, std::string host_path);
    std::size_t Read(char* buffer, std::size_t room) override;
    void Close() override;

  private:
    UniqueFd fd_;
    std::string host_path_;
};

// Reads up to `room` bytes of an open file from byte `offset` on, as
// RandomAccessFile::ReadAt does; errors are raised for `host_path`.
std::size_t ReadFullyAt(int fd, std::uint64_t offset, char* buffer, std::size_t room,
                        const std::string& host_path);

// Reads an open descriptor at any offset; errors are reported for
// `host_path`. `size` and `identity` are the file's at its opening.
class PosixRandomAccessFile final : public RandomAccessFile {
  public:
    PosixRandomAccessFile(UniqueFd fd, std::string host_path, std::uint64_t size,
                          FileIdentity identity);
    std::uint64_t Size() const override { return size_; }
    FileIdentity Identity() const override { return identity_; }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t room) override;
    void Close() override;

  private:
    UniqueFd fd_;
    std::string host_path_;
    std::uint64_t size_;
    FileIdentity identity_;
};

// Writes an open descriptor through a buffer; Close() writes the rest,
// syncs the file through `calls` and closes it.
class PosixWritableFile final : public WritableFile {
  public:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    PosixWritableFile(UniqueFd fd, std::string host_path, std::shared_ptr<SystemCalls> calls);
    void Append(std::string_view bytes) override;
    void Close() override;

  private:
    void WriteAll(std::string_view bytes);
    void FlushBuffer();

    UniqueFd fd_;
    std::string host_path_;
    std::shared_ptr<SystemCalls> calls_;
    std::vector<char> buffer_;
};

}  // namespace stowfold::posix
