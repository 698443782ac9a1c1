/*
 * Wraps Win32 file handles as objects for reading in sequence, reading at an offset, and buffered
 * writing. The functions at the end open the handle and check it, and the object they return owns
 * it from then on. Failed system calls surface as exceptions. Written bytes gather in memory and
 * reach the file when the buffer would overflow or on Close(), so a writer destroyed without
 * Close() drops whatever is still buffered.
 */
#include "platform/win32/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/win32/win32_error.h"
#include "platform/win32/win32_handle.h"

namespace stowfold::win32 {
namespace {

// Large enough that a sweep of a big index makes few WriteFile calls.
constexpr std::size_t kWriteBufferSize = 64 * 1024;
// Transfer lengths are DWORDs, so longer ones are cut to 2147483647 bytes before the cast. Uncut,
// a request of 4 GiB would become 0, which ReadAt takes for the end of the file.
constexpr std::size_t kLargestTransfer = std::numeric_limits<DWORD>::max() / 2;

class FileReader final : public SequentialFile {
  public:
    explicit FileReader(HANDLE handle) : handle_(handle) {}

    // Makes one ReadFile call, so it can return fewer bytes than `room`; for a file, 0 with a
    // nonzero `room` means the end.
    std::size_t Read(char* buffer, std::size_t room) override {
        DWORD read = 0;
        const DWORD asked = static_cast<DWORD>(std::min(room, kLargestTransfer));
        if (!ReadFile(handle_.get(), buffer, asked, &read, nullptr)) throw LastIoError();
        return read;
    }

    void Close() override {
        if (!handle_.is_valid()) return;
        // Release() comes first, so the destructor does not close the same handle again, even when
        // CloseHandle fails.
        if (!CloseHandle(handle_.Release())) throw LastIoError();
    }

  private:
    ScopedHandle handle_;
};

class RandomAccessReader final : public RandomAccessFile {
  public:
    RandomAccessReader(HANDLE handle, std::uint64_t size, FileIdentity identity)
        : handle_(handle), size_(size), identity_(identity) {}

    std::uint64_t Size() const override { return size_; }
    FileIdentity Identity() const override { return identity_; }

    // Each read names its offset in an OVERLAPPED; the handle is synchronous,
    // so ReadFile returns when the bytes are there.
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t room) override {
        std::size_t done = 0;
        while (done < room) {
            const std::uint64_t at = offset + done;
            // Windows takes offsets as signed 64-bit numbers: none past
            // that can lie within a file.
            if (at > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) break;
            OVERLAPPED position{};
            // The offset is split in two halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
            position.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
            position.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD read = 0;
            const DWORD asked = static_cast<DWORD>(std::min(room - done, kLargestTransfer));
            if (!ReadFile(handle_.get(), buffer + done, asked, &read, &position)) {
                // A read that starts at or past the end fails with this code when an OVERLAPPED
                // names its offset; the bytes gathered so far are still returned.
                if (GetLastError() == ERROR_HANDLE_EOF) break;
                throw LastIoError();
            }
            if (read == 0) break;
            done += read;
        }
        return done;
    }

    void Close() override {
        if (!handle_.is_valid()) return;
        if (!CloseHandle(handle_.Release())) throw LastIoError();
    }

  private:
    ScopedHandle handle_;
    std::uint64_t size_;
    FileIdentity identity_;
};

class FileWriter final : public WritableFile {
  public:
    explicit FileWriter(HANDLE handle) : handle_(handle) { buffer_.reserve(kWriteBufferSize); }

    void Append(std::string_view bytes) override {
        // With 60000 bytes buffered, 10000 more would pass 65536, so the 60000 are written and the
        // 10000 start the next buffer.
        if (buffer_.size() + bytes.size() <= kWriteBufferSize) {
            buffer_.append(bytes);
            return;
        }
        WriteAll(handle_.get(), buffer_);
        buffer_.clear();
        // The older bytes are out by now, so a large block can skip the buffer and still land in
        // order.
        if (bytes.size() >= kWriteBufferSize) {
            WriteAll(handle_.get(), bytes);
        } else {
            buffer_.append(bytes);
        }
    }

    void Close() override {
        if (!handle_.is_valid()) return;
        // The handle is released however the last write ends.
        ScopedHandle handle(handle_.Release());
        WriteAll(handle.get(), buffer_);
        buffer_.clear();
        if (!FlushFileBuffers(handle.get())) throw LastIoError();
        // Closed by hand because ScopedHandle's destructor ignores a failure, which has to reach
        // the caller.
        if (!CloseHandle(handle.Release())) throw LastIoError();
    }

  private:
    static void WriteAll(HANDLE handle, std::string_view bytes) {
        while (!bytes.empty()) {
            DWORD written = 0;
            const DWORD asked = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
            if (!WriteFile(handle, bytes.data(), asked, &written, nullptr)) throw LastIoError();
            // WriteFile may take fewer bytes than asked; the loop goes on with the rest.
            bytes.remove_prefix(written);
        }
    }

    ScopedHandle handle_;
    std::string buffer_;
};

// A folder is refused with "File access denied": without
// FILE_FLAG_BACKUP_SEMANTICS, CreateFileA opens no folder.
HANDLE OpenForReading(const std::string& path) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw LastIoError();
    return handle;
}

}  // namespace

std::unique_ptr<SequentialFile> OpenFileReader(const std::string& path) {
    return std::make_unique<FileReader>(OpenForReading(path));
}

std::unique_ptr<RandomAccessFile> OpenRandomAccessFile(const std::string& path) {
    // Owned at once, so the handle is closed if the query below fails and throws.
    ScopedHandle handle(OpenForReading(path));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.get(), &info)) throw LastIoError();
    const std::uint64_t size =
        static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    const FileIdentity identity{
        info.dwVolumeSerialNumber,
        static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    return std::make_unique<RandomAccessReader>(handle.Release(), size, identity);
}

std::unique_ptr<WritableFile> CreateFileWriter(const std::string& path) {
    // Windows refuses to overwrite a read-only, hidden or system file with
    // CREATE_ALWAYS; Wine running as root overwrites them, so the rule is
    // applied here before the system is asked.
    const DWORD existing = GetFileAttributesA(path.c_str());
    constexpr DWORD kProtected =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    // INVALID_FILE_ATTRIBUTES has all its bits set, so it must be ruled out before single bits are
    // tested. A folder is left to CreateFileA, which refuses it.
    if (existing != INVALID_FILE_ATTRIBUTES && !(existing & FILE_ATTRIBUTE_DIRECTORY) &&
        (existing & kProtected)) {
        throw MakeIoError(ERROR_ACCESS_DENIED);
    }
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw LastIoError();
    return std::make_unique<FileWriter>(handle);
}

std::unique_ptr<WritableFile> OpenFileAppender(const std::string& path) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA makes the system put each write at the end of the
    // file. OPEN_EXISTING fails on a missing file instead of creating it.
    HANDLE handle = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw LastIoError();
    return std::make_unique<FileWriter>(handle);
}

}  // namespace stowfold::win32
