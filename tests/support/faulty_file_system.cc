/*
 * Records file operations and makes a chosen one fail, forwarding the rest to the wrapped file
 * system. Path calls go through Count or CountRaising before they reach the base class, so a
 * failing call has no effect on real files. The files opened here are wrapped in classes that
 * refer back to the same FaultyFileSystem, so their reads, appends and closes join the same
 * operation list and advance the same fault counter. That object must therefore outlive the files
 * it hands out. A fault armed with FailAt fires at most once until FailAt is called again.
 */
#include "tests/support/faulty_file_system.h"

#include <utility>

#include "platform/errors.h"

namespace stowfold::testing {

namespace {

class FaultySequentialFile final : public SequentialFile {
  public:
    FaultySequentialFile(std::unique_ptr<SequentialFile> target, FaultyFileSystem& counter)
        : target_(std::move(target)), counter_(counter) {}
    std::size_t Read(char* buffer, std::size_t room) override {
        counter_.CountRaising(FileOperation::kRead);
        return target_->Read(buffer, room);
    }
    void Close() override {
        // An injected fault throws before the target's own Close has run. The fault is then used
        // up, so a second Close is counted as a new operation and does reach the target, unless
        // FailAt was called in between.
        counter_.CountRaising(FileOperation::kCloseReader);
        target_->Close();
    }

  private:
    std::unique_ptr<SequentialFile> target_;
    FaultyFileSystem& counter_;
};

class FaultyRandomAccessFile final : public RandomAccessFile {
  public:
    FaultyRandomAccessFile(std::unique_ptr<RandomAccessFile> target, FaultyFileSystem& counter)
        : target_(std::move(target)), counter_(counter) {}
    // Size and Identity have no FileOperation of their own. They are forwarded uncounted, so they
    // cannot be made to fail, and calling them does not shift which operation is the nth.
    std::uint64_t Size() const override { return target_->Size(); }
    FileIdentity Identity() const override { return target_->Identity(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t room) override {
        counter_.CountRaising(FileOperation::kReadAt);
        return target_->ReadAt(offset, buffer, room);
    }
    void Close() override {
        counter_.CountRaising(FileOperation::kCloseRandomAccess);
        target_->Close();
    }

  private:
    std::unique_ptr<RandomAccessFile> target_;
    FaultyFileSystem& counter_;
};

class FaultyWritableFile final : public WritableFile {
  public:
    FaultyWritableFile(std::unique_ptr<WritableFile> target, FaultyFileSystem& counter)
        : target_(std::move(target)), counter_(counter) {}
    void Append(std::string_view bytes) override {
        // Counting comes first, so a fault loses the whole append: no part of the bytes reaches
        // the target, and a partial write is not simulated.
        counter_.CountRaising(FileOperation::kAppend);
        target_->Append(bytes);
    }
    void Close() override {
        counter_.CountRaising(FileOperation::kCloseWriter);
        target_->Close();
    }

  private:
    std::unique_ptr<WritableFile> target_;
    FaultyFileSystem& counter_;
};

}  // namespace

const char* NameOf(FileOperation operation) {
    switch (operation) {
        case FileOperation::kFolderExists:
            return "FolderExists";
        case FileOperation::kFileExists:
            return "FileExists";
        case FileOperation::kMove:
            return "MoveWithoutReplacing";
        case FileOperation::kRemove:
            return "Remove";
        case FileOperation::kFileSize:
            return "FileSize";
        case FileOperation::kReadAttributes:
            return "ReadAttributes";
        case FileOperation::kWriteAttributes:
            return "WriteAttributes";
        case FileOperation::kReplace:
            return "ReplaceAtomically";
        case FileOperation::kOpenReader:
            return "OpenReader";
        case FileOperation::kRead:
            return "Read";
        case FileOperation::kCloseReader:
            return "CloseReader";
        case FileOperation::kOpenRandomAccess:
            return "OpenRandomAccess";
        case FileOperation::kReadAt:
            return "ReadAt";
        case FileOperation::kCloseRandomAccess:
            return "CloseRandomAccess";
        case FileOperation::kCreateWriter:
            return "CreateWriter";
        case FileOperation::kAppend:
            return "Append";
        case FileOperation::kCloseWriter:
            return "CloseWriter";
    }
    // Reached only for a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new operation is added without a name.
    return "?";
}

bool RaisesIoError(FileOperation operation) {
    switch (operation) {
        case FileOperation::kOpenReader:
        case FileOperation::kRead:
        case FileOperation::kCloseReader:
        case FileOperation::kOpenRandomAccess:
        case FileOperation::kReadAt:
        case FileOperation::kCloseRandomAccess:
        case FileOperation::kCreateWriter:
        case FileOperation::kAppend:
        case FileOperation::kCloseWriter:
            return true;
        // The eight path operations that report a result end up here. The list above has to match
        // the operations passed to CountRaising: a new raising operation left out of it would be
        // reported as one that returns a result.
        default:
            return false;
    }
}

// Arms the fault and restarts the count, so nth is measured from this call and not from the
// object's creation. The operations recorded earlier stay in operations_. An nth of 0 disarms the
// fault.
void FaultyFileSystem::FailAt(std::size_t nth, std::optional<FileOperation> only,
                              std::string message, int error_number) {
    fail_at_ = nth;
    only_ = only;
    counted_ = 0;
    message_ = std::move(message);
    error_number_ = error_number;
    injected_ = false;
}

bool FaultyFileSystem::Count(FileOperation operation) {
    // Recorded before any test of the fault, so the list also holds the failing operation and
    // whatever is called after it.
    operations_.push_back(operation);
    if (fail_at_ == 0 || injected_) return false;
    if (only_ && *only_ != operation) return false;
    // Only operations that pass the filter advance the count. After FailAt(2, kRead), the sequence
    // OpenReader, Read, Append, Read takes counted_ through 0, 1, 1, 2, and the second Read fails.
    // Without the filter the count would reach 2 at the first Read.
    if (++counted_ != fail_at_) return false;
    injected_ = true;
    return true;
}

void FaultyFileSystem::CountRaising(FileOperation operation) {
    if (Count(operation)) throw IoError(message_, error_number_);
}

bool FaultyFileSystem::FolderExists(const std::string& path) {
    // When Count returns true, the && stops before the base class is asked. The caller gets the
    // same false as for a folder that is not there. The other bool operations use the same short
    // circuit.
    return !Count(FileOperation::kFolderExists) && FileSystemWrapper::FolderExists(path);
}

bool FaultyFileSystem::FileExists(const std::string& path) {
    return !Count(FileOperation::kFileExists) && FileSystemWrapper::FileExists(path);
}

bool FaultyFileSystem::MoveWithoutReplacing(const std::string& from, const std::string& to) {
    return !Count(FileOperation::kMove) && FileSystemWrapper::MoveWithoutReplacing(from, to);
}

bool FaultyFileSystem::Remove(const std::string& path) {
    return !Count(FileOperation::kRemove) && FileSystemWrapper::Remove(path);
}

std::optional<std::uint64_t> FaultyFileSystem::FileSize(const std::string& path) {
    if (Count(FileOperation::kFileSize)) return std::nullopt;
    return FileSystemWrapper::FileSize(path);
}

FileAttributes FaultyFileSystem::ReadAttributes(const std::string& path) {
    // This result has no false to return, so the fault takes the form of the invalid value that
    // callers must check for.
    if (Count(FileOperation::kReadAttributes)) return kInvalidAttributes;
    return FileSystemWrapper::ReadAttributes(path);
}

bool FaultyFileSystem::WriteAttributes(const std::string& path, FileAttributes attributes) {
    return !Count(FileOperation::kWriteAttributes) &&
           FileSystemWrapper::WriteAttributes(path, attributes);
}

bool FaultyFileSystem::ReplaceAtomically(const std::string& replacement,
                                         const std::string& target) {
    return !Count(FileOperation::kReplace) &&
           FileSystemWrapper::ReplaceAtomically(replacement, target);
}

std::unique_ptr<SequentialFile> FaultyFileSystem::OpenReader(const std::string& path) {
    // Counted before the wrapped open, so a fault leaves nothing opened. An error thrown by the
    // wrapped file system itself passes through unchanged, with the operation already recorded.
    CountRaising(FileOperation::kOpenReader);
    return std::make_unique<FaultySequentialFile>(FileSystemWrapper::OpenReader(path), *this);
}

std::unique_ptr<RandomAccessFile> FaultyFileSystem::OpenRandomAccess(const std::string& path) {
    CountRaising(FileOperation::kOpenRandomAccess);
    return std::make_unique<FaultyRandomAccessFile>(FileSystemWrapper::OpenRandomAccess(path),
                                                    *this);
}

std::unique_ptr<WritableFile> FaultyFileSystem::CreateWriter(const std::string& path) {
    // A fault here means the wrapped CreateWriter is not called, so it can neither create a file
    // at the path nor touch one that exists.
    CountRaising(FileOperation::kCreateWriter);
    return std::make_unique<FaultyWritableFile>(FileSystemWrapper::CreateWriter(path), *this);
}

}  // namespace stowfold::testing
