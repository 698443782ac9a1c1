#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_files.h"

namespace stowfold {
namespace {

// The value of an environment variable; empty when it is unset.
std::string EnvironmentValue(const char* name) {
    const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
    if (needed == 0) return {};
    std::string value(needed, '\0');
    const DWORD got = GetEnvironmentVariableA(name, value.data(), needed);
    value.resize(got < needed ? got : 0);
    return value;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the folder and every missing folder above it; true iff it exists.
bool MakeFolders(const std::string& folder) {
    if (folder.empty() || IsFolder(folder)) return true;
    const std::size_t separator = folder.find_last_of("\\/");
    if (separator != std::string::npos && separator > 0 && folder[separator - 1] != ':' &&
        !MakeFolders(folder.substr(0, separator))) {
        return false;
    }
    return CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The path with a buffer-sized Win32 call that returns the length it needs.
template <typename Call>
std::string Expanded(Call call) {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD got = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0) return {};
        if (got < buffer.size()) return std::string(buffer.data(), got);
        buffer.resize(got + 1);
    }
}

// A new journal, written beside its place under a temporary name and moved
// over the old one on Close().
class NewJournalFile final : public WritableFile {
  public:
    NewJournalFile(std::unique_ptr<WritableFile> file, std::string temporary, std::string target)
        : file_(std::move(file)), temporary_(std::move(temporary)), target_(std::move(target)) {}
    ~NewJournalFile() override {
        if (placed_) return;
        file_.reset();
        DeleteFileA(temporary_.c_str());
    }

    void Append(std::string_view bytes) override { file_->Append(bytes); }

    void Close() override {
        if (placed_) return;
        file_->Close();
        if (!MoveFileExA(temporary_.c_str(), target_.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            throw win32::LastIoError();
        }
        placed_ = true;
    }

  private:
    std::unique_ptr<WritableFile> file_;
    std::string temporary_;
    std::string target_;
    bool placed_ = false;
};

// The journals in %LOCALAPPDATA%\Stowfold, found afresh for every operation.
class Win32JournalStore final : public JournalStore {
  public:
    // Made absolute by the system, short names made long, then lower-cased
    // by the system's code page, as Windows compares names.
    std::optional<std::string> ResolveFolder(const std::string& folder) override {
        std::string full = Expanded([&folder](char* buffer, DWORD room) {
            return GetFullPathNameA(folder.c_str(), room, buffer, nullptr);
        });
        while (full.size() > 3 && (full.back() == '\\' || full.back() == '/')) full.pop_back();
        if (full.empty() || !IsFolder(full)) return std::nullopt;
        std::string resolved = Expanded([&full](char* buffer, DWORD room) {
            return GetLongPathNameA(full.c_str(), buffer, room);
        });
        if (resolved.empty()) resolved = full;
        CharLowerBuffA(resolved.data(), static_cast<DWORD>(resolved.size()));
        return resolved;
    }

    std::string PathOf(const std::string& name) override {
        const std::string folder = JournalFolder();
        return folder.empty() ? name : folder + "\\" + name;
    }

    std::unique_ptr<SequentialFile> OpenJournal(const std::string& name) override {
        const std::string folder = JournalFolder();
        if (folder.empty()) return nullptr;
        const std::string path = folder + "\\" + name;
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return nullptr;
        }
        return win32::OpenFileReader(path);
    }

    std::unique_ptr<WritableFile> CreateJournal(const std::string& name) override {
        const std::string folder = JournalFolder();
        if (folder.empty()) throw win32::MakeIoError(ERROR_PATH_NOT_FOUND);
        if (!MakeFolders(folder)) throw win32::LastIoError();
        const std::string target = folder + "\\" + name;
        // One temporary name per journal: a part-written file that a killed
        // run left is emptied and used again.
        const std::string temporary = target + ".tmp";
        return std::make_unique<NewJournalFile>(win32::CreateFileWriter(temporary), temporary,
                                                target);
    }

    std::unique_ptr<WritableFile> AppendToJournal(const std::string& name) override {
        const std::string folder = JournalFolder();
        if (folder.empty()) throw win32::MakeIoError(ERROR_PATH_NOT_FOUND);
        return win32::OpenFileAppender(folder + "\\" + name);
    }

  private:
    static std::string JournalFolder() {
        std::string base = EnvironmentValue("LOCALAPPDATA");
        while (!base.empty() && base.back() == '\\') base.pop_back();
        return base.empty() ? std::string() : base + "\\Stowfold";
    }
};

}  // namespace

std::unique_ptr<JournalStore> MakeHostJournalStore() {
    return std::make_unique<Win32JournalStore>();
}

}  // namespace stowfold
