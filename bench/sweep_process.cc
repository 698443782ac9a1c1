/*
 * Runs a program as a child process and measures it, either directly for wall time and peak memory
 * or through a launcher for a cleaner peak. Both ways start the child with Spawn, which sets its
 * streams and folders. The launcher is this executable started again: it runs the program, passes
 * the peak back through a file and the status through its own exit status.
 */
#include "bench/sweep_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace stowfold::bench {

namespace {

// Forks a child that runs `words` with the run's streams and folders and
// gives its pid, or -1.
pid_t Spawn(const std::string& path, std::vector<std::string> words, const std::string& home,
            const std::string& out_path) {
    // execv wants a null-ended array of char pointers. These point into `words`, which the
    // by-value parameter keeps alive until the exec.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string config = home + "/config";
    const std::string state = home + "/state";
    const std::string err_path = out_path + ".err";
    const pid_t child = fork();
    if (child != 0) return child;
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child leaves with _exit so that it does not flush stdio buffers copied from the parent.
    // The caller sees 126 for failed redirection and 127 for a failed exec as ordinary exit
    // statuses.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    execv(path.c_str(), argv.data());
    _exit(127);
}

// Signal 9, for example, gives 137, as a shell reports it.
int StatusOf(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

}  // namespace

ProcessRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& home, const std::string& out_path) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = Spawn(program, std::move(words), home, out_path);
    if (child < 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return run;
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    run.seconds = taken.count();
    run.peak_kib = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ProcessRun RunProgramForPeak(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& home, const std::string& out_path) {
    const std::string peak_path = out_path + ".peak";
    // A file left by an earlier run must not be read as this run's peak when the launcher fails
    // before writing its own.
    std::remove(peak_path.c_str());
    std::vector<std::string> words{"stowfold_bench", kLauncherFlag, peak_path, program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ProcessRun run;
    const pid_t launcher = Spawn("/proc/self/exe", std::move(words), home, out_path);
    if (launcher < 0) return run;
    int status = 0;
    if (waitpid(launcher, &status, 0) != launcher || !WIFEXITED(status)) return run;
    std::FILE* file = std::fopen(peak_path.c_str(), "r");
    if (file == nullptr) return run;
    // The status is taken over only with a readable peak, so a launcher that failed early leaves
    // -1.
    if (std::fscanf(file, "%ld", &run.peak_kib) == 1) run.status = WEXITSTATUS(status);
    std::fclose(file);
    return run;
}

int RunLauncher(int argc, char** argv) {
    // 125 stands for a failure of the launcher itself. With the flag at 1 and the peak file at 2,
    // the program's own words start at 3.
    if (argc < 4) return 125;
    const pid_t child = fork();
    if (child < 0) return 125;
    if (child == 0) {
        execv(argv[3], argv + 3);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 125;
    std::FILE* file = std::fopen(argv[2], "w");
    if (file == nullptr) return 125;
    std::fprintf(file, "%ld\n", usage.ru_maxrss);
    if (std::fclose(file) != 0) return 125;
    return StatusOf(status);
}

}  // namespace stowfold::bench
