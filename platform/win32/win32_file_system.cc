#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_files.h"

namespace stowfold {
namespace {

// The Win32 file API. Windows itself compares names without regard to case
// and accepts "/" as well as "\", so paths are passed on as they are.
class Win32FileSystem final : public FileSystem {
  public:
    char Separator() const override { return '\\'; }

    bool FolderExists(const std::string& path) override {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool FileExists(const std::string& path) override {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    // MoveFileA never replaces, and moves a file to another volume by copying
    // it and then deleting the source. It would move a folder too: only files
    // are moved here.
    bool MoveWithoutReplacing(const std::string& from, const std::string& to) override {
        return FileExists(from) && MoveFileA(from.c_str(), to.c_str()) != 0;
    }

    bool Remove(const std::string& path) override { return DeleteFileA(path.c_str()) != 0; }

    std::optional<std::uint64_t> FileSize(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return std::nullopt;
        }
        return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    FileAttributes ReadAttributes(const std::string& path) override {
        return GetFileAttributesA(path.c_str());
    }

    bool WriteAttributes(const std::string& path, FileAttributes attributes) override {
        return SetFileAttributesA(path.c_str(), attributes) != 0;
    }

    // A rename over the target. Windows refuses it when the target is
    // read-only; Wine running as root does not, so the rule is applied here.
    bool ReplaceAtomically(const std::string& replacement, const std::string& target) override {
        const DWORD existing = GetFileAttributesA(target.c_str());
        if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY)) {
            return false;
        }
        return MoveFileExA(replacement.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }

    std::unique_ptr<SequentialFile> OpenReader(const std::string& path) override {
        return win32::OpenFileReader(path);
    }

    std::unique_ptr<RandomAccessFile> OpenRandomAccess(const std::string& path) override {
        return win32::OpenRandomAccessFile(path);
    }

    std::unique_ptr<WritableFile> CreateWriter(const std::string& path) override {
        return win32::CreateFileWriter(path);
    }

    // Nothing is cached: the system resolves names without regard to case.
    void ForgetCachedListings() override {}
};

}  // namespace

std::unique_ptr<FileSystem> MakeHostFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace stowfold
