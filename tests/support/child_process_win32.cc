#include <windows.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_handle.h"
#include "tests/support/child_process.h"

namespace stowfold::testing {
namespace {

using win32::ScopedHandle;

// One argument as the C runtime's command-line parser reads it back: quoted
// when it is empty or holds a blank or a quote, with the backslashes before
// a quote (and before the closing quote) doubled.
std::string QuotedArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        return argument;
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

std::string CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = QuotedArgument(program);
    for (const std::string& argument : arguments) {
        line += ' ';
        line += QuotedArgument(argument);
    }
    return line;
}

// Variable names compare without regard to case on Windows. The entries
// that begin with "=" (a drive's current folder, "=C:=C:\...") name
// themselves up to their second "=".
std::string NameOf(const std::string& entry) {
    std::string name = entry.substr(0, entry.find('=', 1));
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

// This process's environment with the changes applied, as the block that
// CreateProcessA takes: each "NAME=VALUE" ended by a zero byte, then one more.
std::string EnvironmentBlock(const std::vector<std::string>& changes) {
    std::string block;
    char* const strings = GetEnvironmentStringsA();
    for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
        bool replaced = false;
        for (const std::string& change : changes) replaced |= NameOf(entry) == NameOf(change);
        if (!replaced) block.append(entry).push_back('\0');
    }
    FreeEnvironmentStringsA(strings);
    for (const std::string& change : changes) block.append(change).push_back('\0');
    block.push_back('\0');
    return block;
}

// A pipe whose write end the child inherits as one of its standard handles.
class ChildPipe final {
  public:
    ChildPipe() {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        if (!CreatePipe(&read_end_, &write_end_, &inherit, 0)) {
            throw std::runtime_error("pipe failed");
        }
        SetHandleInformation(read_end_, HANDLE_FLAG_INHERIT, 0);
    }
    ChildPipe(const ChildPipe&) = delete;
    ChildPipe& operator=(const ChildPipe&) = delete;
    ~ChildPipe() {
        CloseReadEnd();
        CloseWriteEnd();
    }

    HANDLE read_end() const { return read_end_; }
    HANDLE write_end() const { return write_end_; }
    // Before the child starts, so that its every write fails.
    void CloseReadEnd() {
        if (read_end_ != nullptr) CloseHandle(read_end_);
        read_end_ = nullptr;
    }
    // Once the child holds its copy: then the child's exit ends the reads.
    void CloseWriteEnd() {
        if (write_end_ != nullptr) CloseHandle(write_end_);
        write_end_ = nullptr;
    }

  private:
    HANDLE read_end_ = nullptr;
    HANDLE write_end_ = nullptr;
};

ScopedHandle InheritableNullInput() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ScopedHandle(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr));
}

// Everything until the writer's end is closed; nothing from no pipe.
void ReadAll(HANDLE pipe, std::string& sink) {
    if (pipe == nullptr) return;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        sink.append(buffer, got);
}

ScopedHandle InheritableFileForWriting(const std::filesystem::path& file) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ScopedHandle(CreateFileA(file.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Starts `program` with these standard handles, which it inherits; gives
// back the process handle for the caller to own.
HANDLE Launch(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment, HANDLE input, HANDLE output,
              HANDLE error) {
    // A path rooted without a drive ("/work/...") is on the current drive.
    const std::string application = std::filesystem::absolute(program).make_preferred().string();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    std::string command_line = CommandLine(application, arguments);
    std::string block = EnvironmentBlock(environment);
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                        block.data(), nullptr, &startup, &started)) {
        throw std::runtime_error("cannot start " + application);
    }
    CloseHandle(started.hThread);
    return started.hProcess;
}

HANDLE LaunchWritingToFiles(const std::string& program, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment,
                            const std::filesystem::path& out_file,
                            const std::filesystem::path& err_file) {
    ScopedHandle input = InheritableNullInput();
    ScopedHandle out = InheritableFileForWriting(out_file);
    ScopedHandle err = InheritableFileForWriting(err_file);
    if (!input.is_valid() || !out.is_valid() || !err.is_valid()) {
        throw std::runtime_error("cannot open the child's standard handles");
    }
    return Launch(program, arguments, environment, input.get(), out.get(), err.get());
}

// The exit code that TerminateProcess gives a child we end: no code the
// programs under test return.
constexpr UINT kTerminatedCode = 0x7E57;

// An exit code from 0xC0000000 up is the status of an exception that ended
// the process, not a code the program returned.
int ExitStatusOf(DWORD code) { return code >= 0xC0000000u ? -1 : static_cast<int>(code); }

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
    return RunProcess(program, arguments, environment, ChildOptions{});
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const ChildOptions& options) {
    ChildPipe out;
    ChildPipe err;
    const bool usual_input = options.input == StreamSetup::kUsual;
    ScopedHandle input(usual_input ? InheritableNullInput().Release() : nullptr);
    if (usual_input && !input.is_valid()) throw std::runtime_error("cannot open NUL");
    // A handle the child is given as closed is none at all, as a program
    // started without a console or by a service has.
    const auto child_end = [](ChildPipe& pipe, StreamSetup setup) -> HANDLE {
        if (setup == StreamSetup::kClosed) return nullptr;
        if (setup == StreamSetup::kReaderGone) pipe.CloseReadEnd();
        return pipe.write_end();
    };
    ScopedHandle process(Launch(program, arguments, environment, input.get(),
                                child_end(out, options.out), child_end(err, options.err)));
    out.CloseWriteEnd();
    err.CloseWriteEnd();

    ProcessResult result;
    std::thread err_reader(ReadAll, err.read_end(), std::ref(result.err));
    ReadAll(out.read_end(), result.out);
    err_reader.join();
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code)) result.exit_status = ExitStatusOf(code);
    return result;
}

struct StartedProcess::Child {
    explicit Child(HANDLE handle) : process(handle) {}
    ScopedHandle process;
};

StartedProcess::StartedProcess(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment,
                               const std::filesystem::path& out_file,
                               const std::filesystem::path& err_file)
    : child_(std::make_unique<Child>(
          LaunchWritingToFiles(program, arguments, environment, out_file, err_file))) {}

StartedProcess::~StartedProcess() {
    if (WaitForSingleObject(child_->process.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(child_->process.get(), kTerminatedCode);
        WaitForSingleObject(child_->process.get(), INFINITE);
    }
}

bool StartedProcess::EndAfter(std::chrono::nanoseconds delay) {
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    const HANDLE process = child_->process.get();
    const bool ended_by_us = TerminateProcess(process, kTerminatedCode) != 0;
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    // TerminateProcess on a child that has just exited by itself may still
    // succeed; its own exit code then tells.
    return ended_by_us && GetExitCodeProcess(process, &code) && code == kTerminatedCode;
}

int StartedProcess::Wait() {
    WaitForSingleObject(child_->process.get(), INFINITE);
    DWORD code = 0;
    return GetExitCodeProcess(child_->process.get(), &code) ? ExitStatusOf(code) : -1;
}

}  // namespace stowfold::testing
