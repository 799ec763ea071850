#pragma once
// kestrova-cli started as a child process on a home folder of its own, with its stdout and
// stderr written to files, so that a test can watch it, kill it at a moment of its choosing
// and read what it printed afterwards.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class CliChild {
  public:
    // `home` holds config/ and data/ (XDG_CONFIG_HOME and XDG_DATA_HOME of the child);
    // `extraEnv` are further "name=value" entries of its environment. Its output goes to
    // `outputStem` + ".out" and ".err".
    CliChild(const std::string& home, const std::vector<std::string>& extraEnv,
             const std::vector<std::string>& args, const std::string& outputStem);
    ~CliChild();
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // True once the child has ended (its exit status is then collected).
    bool Ended();
    // Sends SIGKILL unless the child has ended; true when the signal was sent to a live child.
    bool Kill();
    // Waits up to `limit` for the end; the exit status (128 + signal for a signal), or
    // nullopt when it is still running (it is killed then).
    std::optional<int> Wait(std::chrono::milliseconds limit);

    std::string Out() const;
    std::string Err() const;

  private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::string m_outputStem;
};
