#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stowfold::testing {

struct ProcessResult {
    int exit_status = -1;  // -1 when the program did not exit by itself
    std::string out;       // everything it wrote to standard output
    std::string err;       // and to standard error
};

// Runs a program with these arguments and this process's environment,
// changed by `environment` ("NAME=VALUE" entries replace or add), with an
// empty standard input; waits for it to end.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment);

// What a child gets as one of its standard streams.
enum class StreamSetup {
    kUsual,       // as RunProcess gives it: the null device as input, a pipe
                  // read to its end as output or error
    kClosed,      // nothing: the child starts with that descriptor (handle) closed
    kReaderGone,  // output or error: a pipe whose reading end is closed before
                  // the child starts, so every write to it fails
};

struct ChildOptions {
    StreamSetup input = StreamSetup::kUsual;
    StreamSetup out = StreamSetup::kUsual;
    StreamSetup err = StreamSetup::kUsual;
#ifndef _WIN32
    // The child runs as DropPermissionOverride() leaves a process
    // (permission_override.h).
    bool bound_by_file_modes = false;
#endif
};

// RunProcess with the child's standard streams set up as `options` say; a
// stream that is not kUsual reads back empty.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const ChildOptions& options);

// A child started without waiting for it, for tests that end it from
// outside: the environment as RunProcess takes it, an empty standard input,
// standard output and error written to files (so that a full pipe never
// holds it up).
class StartedProcess final {
  public:
    StartedProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment,
                   const std::filesystem::path& out_file, const std::filesystem::path& err_file);
    // Ends a child that still runs, so that no test leaves one behind.
    ~StartedProcess();
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    // Waits `delay` (none when zero), then ends the child at once, as a
    // crash would (SIGKILL; TerminateProcess), and waits for it. True when
    // the child was still running and so was ended by us, false when it had
    // exited first.
    bool EndAfter(std::chrono::nanoseconds delay);
    // Waits for the child's end; its exit status as RunProcess reports it.
    int Wait();

  private:
    struct Child;
    std::unique_ptr<Child> child_;
};

#ifndef _WIN32
// Runs `step` in a forked copy of this process and gives that child's exit
// status: 0 when the step returns, 1 when it throws, or the code with which
// the step itself ends the child (_exit, as a kill would end it, with no
// destructor run); -1 when the child did not exit by itself.
int RunForked(const std::function<void()>& step);
#endif

}  // namespace stowfold::testing
