/*
 * Starts a program with posix_spawn, collects what it writes to two pipes and returns it with the
 * exit status. The argument and environment texts are built first and stay alive in RunProcess
 * while the child is started from pointers into them. Both pipes are then read to their end before
 * the child is waited for, and that order keeps a child with much output from blocking for good.
 */
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

#include "tests/cli/process_runner.h"

extern char** environ;

namespace stowfold::testing {

namespace {

// "HOME=/tmp" gives "HOME"; an entry without "=" is returned whole.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// An inherited entry whose name is among the changes is left out before the changes are added.
// Otherwise the name would stand twice, and a lookup could find the old value first.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const std::string& change : changes) replaced |= NameOf(*entry) == NameOf(change);
        if (!replaced) entries.emplace_back(*entry);
    }
    entries.insert(entries.end(), changes.begin(), changes.end());
    return entries;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged. The closing null is
// how posix_spawn finds the end of the list.
std::vector<char*> PointersOf(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads both pipes until the child closes them, so that neither fills up.
void Drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    std::array<pollfd, 2> fds = {pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open_count = 2;
    char buffer[4096];
    while (open_count > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A closed pipe has fd -1, which poll skips. Any other event leads to a read, since a
            // hang-up may come without POLLIN.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // End of stream and a failed read both close the pipe; an interrupted read is
                // tried again in the next round.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
    int out_pipe[2];
    int err_pipe[2];
    // O_CLOEXEC keeps the pipe ends out of the child, except for the copies that dup2 makes as 1
    // and 2.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

    std::vector<std::string> argv_texts = {program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = ChangedEnvironment(environment);
    std::vector<char*> argv = PointersOf(argv_texts);
    std::vector<char*> envp = PointersOf(env_texts);

    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends, or the reads would never see the end of the stream.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // posix_spawn returns its error as a number and leaves no child to wait for.
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error("cannot start " + program);
    }

    ProcessResult result;
    Drain(out_pipe[0], err_pipe[0], result.out, result.err);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal keeps the -1.
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}

}  // namespace stowfold::testing
