#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace stowfold::testing {

// How a child process ended.
struct ProcessEnd {
    int exit_status = -1;  // -1 when it did not exit by itself
    bool killed = false;   // ended by our SIGKILL
};

// What a finished run of stowfold-sweep wrote.
struct SweepOutput {
    int exit_status = -1;
    std::string out;
    std::string err;
};

// The built stowfold-sweep.
std::string SweepBinary();

// Starts stowfold-sweep with `arguments`, this process's environment with
// XDG_CONFIG_HOME and HOME set to `config_home` and XDG_STATE_HOME (the
// journals' place) to `state_home`, or unset when it is empty (the journals
// then go below HOME), an empty standard input and its standard output and
// error written to `out_file` and `err_file`.
pid_t StartSweep(const std::vector<std::string>& arguments,
                 const std::filesystem::path& config_home, const std::filesystem::path& out_file,
                 const std::filesystem::path& err_file,
                 const std::filesystem::path& state_home = {});

// Sends SIGKILL after `delay` (at once when zero) and reaps the child.
ProcessEnd KillAfter(pid_t child, std::chrono::nanoseconds delay);
ProcessEnd WaitFor(pid_t child);

// Runs stowfold-sweep to its end; `scratch` holds its output files.
SweepOutput RunSweepBinary(const std::vector<std::string>& arguments,
                           const std::filesystem::path& config_home,
                           const std::filesystem::path& scratch,
                           const std::filesystem::path& state_home = {});

}  // namespace stowfold::testing
