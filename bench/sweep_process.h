#pragma once

#include <string>
#include <vector>

namespace stowfold::bench {

struct ProcessRun {
    double seconds = 0;  // from the fork to the end of the wait
    long peak_kib = 0;   // the child's peak resident size
    int status = -1;     // its exit status; -1 when it did not exit
};

// Runs `program` with `arguments` as people run it, its standard output
// written to `out_path`, standard error to `out_path` + ".err", with the
// settings store and state folders below `home`; waits for it.
//
// A child's peak counts the resident size of the process it was forked
// from, since the kernel keeps the high-water mark across exec. So the
// peak is measured through a fresh launcher, this program started again
// with kLauncherFlag, whose own size is small; its time is not measured.
ProcessRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& home, const std::string& out_path);
ProcessRun RunProgramForPeak(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& home, const std::string& out_path);

// The launcher: `kLauncherFlag PEAK_FILE PROGRAM ARGUMENTS...` runs the
// program, writes its peak resident KiB to PEAK_FILE and exits with its
// status (128 + the signal when a signal ended it).
inline constexpr const char* kLauncherFlag = "--launch-for-peak";
int RunLauncher(int argc, char** argv);

}  // namespace stowfold::bench
