/*
 * Starts the built program as a child with an environment and output files of its own, and turns
 * its wait status into a result. A child from StartSweep must go to exactly one of WaitFor and
 * KillAfter, since both reap it and the pid means nothing afterwards. RunSweepBinary does the
 * start and the wait itself and reads the output files only once the child has ended.
 */
#include "tests/robustness/sweep_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace stowfold::testing {
namespace {

std::vector<std::string> EnvironmentWith(const std::filesystem::path& config_home,
                                         const std::filesystem::path& state_home) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // The inherited entries are dropped, not just followed by new ones, because a lookup
        // usually takes the first match. The lengths include the '=', so a longer name such as
        // HOMEPAGE is kept.
        if (std::strncmp(*entry, "XDG_CONFIG_HOME=", 16) == 0) continue;
        if (std::strncmp(*entry, "XDG_STATE_HOME=", 15) == 0) continue;
        if (std::strncmp(*entry, "HOME=", 5) == 0) continue;
        entries.emplace_back(*entry);
    }
    entries.push_back("XDG_CONFIG_HOME=" + config_home.string());
    entries.push_back("HOME=" + config_home.string());
    if (!state_home.empty()) entries.push_back("XDG_STATE_HOME=" + state_home.string());
    return entries;
}

// The pointers lead into the strings of `texts`, which must outlive them and stay unchanged until
// the spawn. The closing null ends the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

ProcessEnd EndOf(int status, bool kill_sent) {
    ProcessEnd end;
    if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
    // A kill counts only if we sent one and SIGKILL really ended the child. A child that exited
    // before the signal came keeps its exit status, and a SIGKILL from elsewhere during WaitFor is
    // not counted as ours.
    end.killed = kill_sent && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return end;
}

int Reap(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // A signal handled in this process can interrupt the wait; the child is then still
        // unreaped, so the wait starts again.
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    return status;
}

}  // namespace

std::string SweepBinary() { return STOWFOLD_SWEEP_BINARY; }

pid_t StartSweep(const std::vector<std::string>& arguments,
                 const std::filesystem::path& config_home, const std::filesystem::path& out_file,
                 const std::filesystem::path& err_file, const std::filesystem::path& state_home) {
    std::vector<std::string> argv_texts{SweepBinary()};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = EnvironmentWith(config_home, state_home);
    std::vector<char*> argv = Pointers(argv_texts);
    std::vector<char*> envp = Pointers(env_texts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens take place in the child, so this process's own standard streams stay as they
    // are.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = 0;
    const int error_number =
        posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number and does not report through errno.
    if (error_number != 0) throw std::runtime_error("cannot start " + SweepBinary());
    return child;
}

ProcessEnd KillAfter(pid_t child, std::chrono::nanoseconds delay) {
    if (delay.count() > 0) {
        // 1,500,000,000 ns becomes 1 s and 500,000,000 ns; the nanosecond part must stay below one
        // second. When interrupted, nanosleep writes the remaining time back into `pause`, so the
        // loop sleeps only for the rest.
        timespec pause{static_cast<time_t>(delay.count() / 1000000000),
                       static_cast<long>(delay.count() % 1000000000)};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    // A child that has already exited stays a zombie until Reap, so its pid cannot have passed to
    // another process and the signal does no harm.
    kill(child, SIGKILL);
    return EndOf(Reap(child), true);
}

ProcessEnd WaitFor(pid_t child) { return EndOf(Reap(child), false); }

SweepOutput RunSweepBinary(const std::vector<std::string>& arguments,
                           const std::filesystem::path& config_home,
                           const std::filesystem::path& scratch,
                           const std::filesystem::path& state_home) {
    // The names are fixed and each run truncates them, so runs that overlap need different scratch
    // folders.
    const std::filesystem::path out_file = scratch / "sweep.out";
    const std::filesystem::path err_file = scratch / "sweep.err";
    const ProcessEnd end =
        WaitFor(StartSweep(arguments, config_home, out_file, err_file, state_home));
    return {end.exit_status, ReadFileBytes(out_file), ReadFileBytes(err_file)};
}

}  // namespace stowfold::testing
