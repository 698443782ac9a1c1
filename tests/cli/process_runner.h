#pragma once

#include <string>
#include <vector>

namespace stowfold::testing {

struct ProcessResult {
    int exit_status = -1;  // -1 when the program did not exit normally
    std::string out;       // everything it wrote to standard output
    std::string err;       // and to standard error
};

// Runs a program with these arguments and this process's environment,
// changed by `environment` ("NAME=VALUE" entries replace or add), with an
// empty standard input; waits for it to end.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment);

}  // namespace stowfold::testing
