/*
 * Starts child programs, gathers what they write and turns their wait status into an exit status.
 * Both RunProcess forms make pipes, start the child, close the parent's write ends, drain the
 * pipes and only then reap: waiting first could hang on a child blocked by a full pipe. The plain
 * form and StartedProcess go through posix_spawn; the form with ChildOptions forks, so that it can
 * close descriptors and drop permissions before execve. StartedProcess sends output to files and
 * remembers whether its child has been reaped, since a pid may be signalled or waited for only
 * until then.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/permission_override.h"

extern char** environ;

namespace stowfold::testing {

namespace {

// Cuts at the first "=", so "A=1=2" is named "A"; an entry without one is its own name.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        // Whole names are compared: a change "HOME=/x" drops the inherited "HOME=/root" but keeps
        // "HOMEDIR=/y".
        for (const std::string& change : changes) replaced |= NameOf(*entry) == NameOf(change);
        if (!replaced) entries.emplace_back(*entry);
    }
    entries.insert(entries.end(), changes.begin(), changes.end());
    return entries;
}

// The pointers borrow the strings' own buffers, so `texts` must outlive them and stay unchanged.
// The closing null is how exec finds the end of the list.
std::vector<char*> PointersOf(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The file actions of a child: its standard input from the null device,
// its output and error as the caller adds them.
class FileActions final {
  public:
    FileActions() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    // The copy that dup2 makes lacks the close-on-exec flag, so it survives into the program while
    // the O_CLOEXEC original disappears.
    void Duplicate(int fd, int onto) { posix_spawn_file_actions_adddup2(&actions_, fd, onto); }
    void OpenForWriting(const std::filesystem::path& file, int onto) {
        posix_spawn_file_actions_addopen(&actions_, onto, file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

// `program` is used as a path, without a search of PATH, and also becomes argv[0]. The caller must
// reap the returned pid.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, const FileActions& actions) {
    std::vector<std::string> argv_texts = {program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = ChangedEnvironment(environment);
    std::vector<char*> argv = PointersOf(argv_texts);
    std::vector<char*> envp = PointersOf(env_texts);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), actions.get(), nullptr, argv.data(), envp.data()) !=
        0) {
        throw std::runtime_error("cannot start " + program);
    }
    return child;
}

// Call once for each child: the wait releases the pid, and a second one would fail and throw. A
// wait interrupted by a signal is taken up again.
int Reap(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    return status;
}

// A child that returned 3 gives 3; one ended by a signal gives -1.
int ExitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Reads both pipes until the child closes them, so that neither fills up;
// a pipe given as -1 is not there.
void Drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    // poll skips entries with a negative descriptor, which serves both for a pipe that is not
    // there and for one finished below.
    std::array<pollfd, 2> fds = {pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open_count = (out_fd >= 0 ? 1 : 0) + (err_fd >= 0 ? 1 : 0);
    char buffer[4096];
    while (open_count > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up may be reported alone, and the
            // read then returns 0 and ends that pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // End of file and a real read error both finish the pipe. This function closes the
                // descriptor, so callers must not close it again.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

// One end of a child's standard output or error, as `setup` asks.
struct OutputPipe {
    int read_end = -1;
    int write_end = -1;

    explicit OutputPipe(StreamSetup setup) {
        // Both ends stay -1, so Drain skips the pipe and PlaceOrClose closes the child's
        // descriptor.
        if (setup == StreamSetup::kClosed) return;
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read_end = ends[0];
        write_end = ends[1];
        // Closed before the fork, so that no process, the child included, holds a reader.
        if (setup == StreamSetup::kReaderGone) CloseReadEnd();
    }
    ~OutputPipe() {
        CloseReadEnd();
        CloseWriteEnd();
    }
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    void CloseReadEnd() {
        if (read_end >= 0) close(read_end);
        read_end = -1;
    }
    void CloseWriteEnd() {
        if (write_end >= 0) close(write_end);
        write_end = -1;
    }
};

// In the forked child: its standard descriptor `fd` becomes `source`, or
// is closed when there is none.
void PlaceOrClose(int source, int fd) {
    if (source < 0) {
        close(fd);
    } else if (source != fd) {
        dup2(source, fd);
    }
}

void Sleep(std::chrono::nanoseconds delay) {
    // tv_nsec must stay below one second, hence the split: 1,500,000,000 ns becomes 1 s and
    // 500,000,000 ns.
    timespec pause{static_cast<time_t>(delay.count() / 1000000000),
                   static_cast<long>(delay.count() % 1000000000)};
    // An interrupted sleep writes the time left back into `pause`, so the next round sleeps only
    // the remainder.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t child = 0;
    try {
        FileActions actions;
        actions.Duplicate(out_pipe[1], 1);
        actions.Duplicate(err_pipe[1], 2);
        child = Spawn(program, arguments, environment, actions);
    } catch (...) {
        // Plain descriptors have no owner to close them when the start throws.
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        throw;
    }
    // While the parent holds a write end, the pipes never report end of file and Drain would not
    // return.
    close(out_pipe[1]);
    close(err_pipe[1]);

    ProcessResult result;
    Drain(out_pipe[0], err_pipe[0], result.out, result.err);
    result.exit_status = ExitStatusOf(Reap(child));
    return result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const ChildOptions& options) {
    // Everything that allocates is built before the fork: in the child, another thread's copy of
    // the heap lock might be held for good.
    std::vector<std::string> argv_texts = {program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = ChangedEnvironment(environment);
    std::vector<char*> argv = PointersOf(argv_texts);
    std::vector<char*> envp = PointersOf(env_texts);
    OutputPipe out(options.out);
    OutputPipe err(options.err);
    const int null_input =
        options.input == StreamSetup::kUsual ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;

    // Only calls that are safe after fork() in a process with threads.
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        PlaceOrClose(null_input, 0);
        PlaceOrClose(out.write_end, 1);
        PlaceOrClose(err.write_end, 2);
        // A failure after the fork cannot throw to the caller; it shows as exit status 127, where
        // Spawn would throw. _exit runs no destructors and flushes no stdio buffers copied from
        // the parent.
        if (options.bound_by_file_modes && !DropPermissionOverride()) _exit(127);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (null_input >= 0) close(null_input);
    out.CloseWriteEnd();
    err.CloseWriteEnd();

    ProcessResult result;
    // The read ends are set to -1 afterwards so that the OutputPipe destructors do not close the
    // same numbers again, which might by then belong to other files.
    Drain(out.read_end, err.read_end, result.out, result.err);
    // Drain closed them.
    out.read_end = -1;
    err.read_end = -1;
    result.exit_status = ExitStatusOf(Reap(child));
    return result;
}

struct StartedProcess::Child {
    pid_t pid = 0;
    bool reaped = false;
    int status = 0;

    // The first call reaps and later ones return the kept status, so Wait and EndAfter may follow
    // each other in any order.
    int WaitOnce() {
        if (!reaped) {
            status = Reap(pid);
            reaped = true;
        }
        return status;
    }
};

StartedProcess::StartedProcess(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment,
                               const std::filesystem::path& out_file,
                               const std::filesystem::path& err_file)
    : child_(std::make_unique<Child>()) {
    FileActions actions;
    actions.OpenForWriting(out_file, 1);
    actions.OpenForWriting(err_file, 2);
    child_->pid = Spawn(program, arguments, environment, actions);
}

StartedProcess::~StartedProcess() {
    // Once reaped, the pid may belong to an unrelated process and must not be signalled.
    if (child_->reaped) return;
    kill(child_->pid, SIGKILL);
    child_->WaitOnce();
}

bool StartedProcess::EndAfter(std::chrono::nanoseconds delay) {
    if (delay.count() > 0) Sleep(delay);
    // A child that has exited but is not yet reaped still holds its pid, so the signal can reach
    // nobody else.
    if (!child_->reaped) kill(child_->pid, SIGKILL);
    const int status = child_->WaitOnce();
    // The wait status decides, not the result of kill, which also succeeds on an exited child. A
    // child that returned 0 during the delay therefore gives false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// After EndAfter has killed the child this gives -1.
int StartedProcess::Wait() { return ExitStatusOf(child_->WaitOnce()); }

int RunForked(const std::function<void()>& step) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // No exception may leave this block, or the copy would unwind into the caller and carry on
        // as a second test process.
        try {
            step();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    // A step that calls _exit(9) gives 9 here.
    return ExitStatusOf(Reap(child));
}

}  // namespace stowfold::testing
