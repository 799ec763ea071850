/*
 * Starts the CLI with posix_spawn, reading from /dev/null, writing stdout and stderr to files
 * named from outputStem, and working in home. Ended polls with WNOHANG and keeps the exit code in
 * m_status; Kill, Wait and the destructor check it first, so the child is reaped at most once. The
 * destructor kills a child it has not reaped and waits up to ten seconds.
 */
#include "CliChild.h"

#include "ChildCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

int StatusCode(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        // A death by signal maps to 128 plus its number, so SIGKILL (9) gives 137.
        return 128 + WTERMSIG(status);
    }
    return -1;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

CliChild::CliChild(const std::string& home, const std::vector<std::string>& extraEnv,
                   const std::vector<std::string>& args, const std::string& outputStem)
    : m_outputStem(outputStem) {
    ChildCommand command(KESTROVA_CLI, args, home, extraEnv);
    const std::string outPath = outputStem + ".out";
    const std::string errPath = outputStem + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child starts in home; the _np call is a platform extension to posix_spawn.
    posix_spawn_file_actions_addchdir_np(&actions, home.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, command.Program(), &actions, nullptr, command.Argv(), command.Envp()) ==
        0) {
        // m_pid stays -1 when the spawn fails, so Started is false and the destructor does
        // nothing.
        m_pid = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
}

CliChild::~CliChild() {
    // Only a child whose status has not been collected is killed and reaped, so none is left
    // unreaped and a collected pid is never signalled again.
    if (Started() && !m_status) {
        Kill();
        Wait(std::chrono::seconds(10));
    }
}

bool CliChild::Ended() {
    if (!Started() || m_status) {
        return true;
    }
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_status = StatusCode(status);
        return true;
    }
    return false;
}

bool CliChild::Kill() {
    // A child that has ended but is not collected yet would take the signal without effect.
    if (Ended()) {
        return false;
    }
    return ::kill(m_pid, SIGKILL) == 0;
}

std::optional<int> CliChild::Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Ended()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_status = StatusCode(status);
            return std::nullopt;
        }
        // Polls every 2 ms until the child ends or the deadline passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return m_status;
}

std::string CliChild::Out() const {
    return ReadWhole(m_outputStem + ".out");
}

std::string CliChild::Err() const {
    return ReadWhole(m_outputStem + ".err");
}
