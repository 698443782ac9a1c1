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
ProcessRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& home, const std::string& out_path);

}  // namespace stowfold::bench
