/*
 * Runs the built program as a child and collects its exit code, stdout and stderr. RunAndSignal
 * creates two pipes, starts KESTROVA_CLI with posix_spawn so that the pipes become the child's
 * stdout and stderr and the home folder is its working folder, and then reads both pipes with poll
 * until each reports end of file or m_limit runs out. While the optional `ready` callback has not
 * yet returned true, poll waits at most 20 ms, so the callback is asked often enough to send
 * `signal` soon after it turns true. Run is RunAndSignal with no callback.
 */
#include "CliProcess.h"

#include "ChildCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>

CliProcess::CliProcess(std::string home) : m_home(std::move(home)) {}

// With an empty callback, `signalled` starts true, so no signal is ever sent and each poll waits
// for the whole time left.
CliResult CliProcess::Run(const std::vector<std::string>& args) const {
    return RunAndSignal(args, {}, 0);
}

CliResult CliProcess::RunAndSignal(const std::vector<std::string>& args,
                                   const std::function<bool()>& ready, int signal) const {
    CliResult result;
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child. The adddup2 copies onto fds 1 and 2
    // do not carry the flag, so only those two stay open in the child.
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        result.err = "pipe failed";
        return result;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        result.err = "pipe failed";
        return result;
    }

    ChildCommand command(KESTROVA_CLI, args, m_home, m_extraEnv);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, m_home.c_str());
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, command.Program(), &actions, nullptr, command.Argv(), command.Envp());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends at once. Otherwise read would never see end of file and
    // every run would last until the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        result.err = "cannot start " KESTROVA_CLI;
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + m_limit;
    std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    // `signalled` means no signal is pending, either because none was asked for or because it was
    // already sent.
    bool signalled = !ready;
    bool timedOut = false;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // For example, with 30 s left and a signal still pending, poll waits min(30000, 20) = 20
        // ms.
        const int wait = signalled ? static_cast<int>(left.count())
                                   : static_cast<int>(std::min<long>(left.count(), 20));
        // A failed poll (for example, one interrupted by a signal) only repeats the loop; the
        // deadline check above still ends it.
        if (poll(fds.data(), fds.size(), wait) < 0) {
            continue;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            // A read of 0 (end of file) or an error closes that pipe and sets its fd to -1, which
            // poll skips and the loop condition counts as done.
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
        // `ready` is asked after each pass. The signal goes out once, and after that poll waits
        // the full time left.
        if (!signalled && ready()) {
            kill(pid, signal);
            signalled = true;
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    if (timedOut) {
        // SIGKILL comes before waitpid, so a child that outran the limit cannot block the wait.
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (timedOut) {
        result.exitCode = -1;
        result.err += "\n[did not exit in time]";
    } else if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // A child ended by a signal reports like a shell does; SIGTERM (15), for example, gives
        // 143.
        result.exitCode = 128 + WTERMSIG(status);
    }
    return result;
}
