#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_system_wrapper.h"

namespace stowfold::testing {

// Every operation a FaultyFileSystem counts, those of its readers and
// writers included.
enum class FileOperation {
    kFolderExists,
    kFileExists,
    kMove,
    kRemove,
    kFileSize,
    kReadAttributes,
    kWriteAttributes,
    kReplace,
    kOpenReader,
    kRead,
    kCloseReader,
    kOpenRandomAccess,
    kReadAt,
    kCloseRandomAccess,
    kCreateWriter,
    kAppend,
    kCloseWriter,
};
const char* NameOf(FileOperation operation);
// True for the operations that raise IoError; the others report a result.
bool RaisesIoError(FileOperation operation);

// A FileSystem that forwards every call to another one and records each
// operation in order. One chosen operation can be made to fail: a raising
// operation then throws IoError with the chosen message and number instead
// of doing anything, a result operation returns false (kInvalidAttributes
// for ReadAttributes, none for FileSize) without doing anything.
class FaultyFileSystem final : public FileSystemWrapper {
  public:
    using FileSystemWrapper::FileSystemWrapper;

    // Makes the `nth` operation (counted from 1) fail; with `only`, the nth
    // operation of that kind.
    void FailAt(std::size_t nth, std::optional<FileOperation> only = std::nullopt,
                std::string message = "I/O error 5", int error_number = 5);
    // True once the chosen fault has been injected.
    bool fault_injected() const { return injected_; }
    const std::vector<FileOperation>& operations() const { return operations_; }
    // How often ForgetCachedListings() was called; it cannot fail.
    std::size_t forget_calls() const { return forget_calls_; }

    // Records the operation; true when it is the one to fail.
    bool Count(FileOperation operation);
    // Records the operation and throws when it is the one to fail.
    void CountRaising(FileOperation operation);

    bool FolderExists(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    bool MoveWithoutReplacing(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
    std::optional<std::uint64_t> FileSize(const std::string& path) override;
    FileAttributes ReadAttributes(const std::string& path) override;
    bool WriteAttributes(const std::string& path, FileAttributes attributes) override;
    bool ReplaceAtomically(const std::string& replacement, const std::string& target) override;
    std::unique_ptr<SequentialFile> OpenReader(const std::string& path) override;
    std::unique_ptr<RandomAccessFile> OpenRandomAccess(const std::string& path) override;
    std::unique_ptr<WritableFile> CreateWriter(const std::string& path) override;
    void ForgetCachedListings() override {
        ++forget_calls_;
        FileSystemWrapper::ForgetCachedListings();
    }

  private:
    std::vector<FileOperation> operations_;
    std::size_t fail_at_ = 0;
    std::optional<FileOperation> only_;
    std::size_t counted_ = 0;
    std::string message_;
    int error_number_ = 0;
    bool injected_ = false;
    std::size_t forget_calls_ = 0;
};

}  // namespace stowfold::testing
