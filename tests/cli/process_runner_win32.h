#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/win32_handle.h"

namespace stowfold::testing {

// A child started without waiting for it, for tests that end it from outside:
// the environment as RunProcess takes it, an empty standard input, standard
// output and error written to files (so that a full pipe never holds it up).
class StartedProcess final {
  public:
    StartedProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment,
                   const std::filesystem::path& out_file, const std::filesystem::path& err_file);
    // Ends a child that still runs, so that no test leaves one behind.
    ~StartedProcess();
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    // Waits `delay` (none when zero), then ends the child with
    // TerminateProcess and waits for it. True when the child was still
    // running and so was ended by us, false when it had exited first.
    bool TerminateAfter(std::chrono::nanoseconds delay);
    // Waits for the child's end; its exit status as RunProcess reports it.
    int Wait();

  private:
    win32::ScopedHandle process_;
};

}  // namespace stowfold::testing
