#pragma once
// Runs the built kestrova-cli as a child process with its own home, configuration and data
// folders, and collects its exit code and both outputs. Every run has a time limit.

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

struct CliResult {
    int exitCode = -1;  // 128 + signal when a signal ended it; -1 when it did not end in time
    std::string out;
    std::string err;
};

class CliProcess {
  public:
    // `home` holds config/ and data/ (XDG_CONFIG_HOME and XDG_DATA_HOME of the child).
    explicit CliProcess(std::string home);

    // An extra variable of the child's environment ("name=value").
    void SetEnv(const std::string& assignment) { m_extraEnv.push_back(assignment); }

    CliResult Run(const std::vector<std::string>& args) const;
    // As Run, and sends `signal` to the child once `ready` (asked every 20 ms) is true.
    CliResult RunAndSignal(const std::vector<std::string>& args, const std::function<bool()>& ready,
                           int signal) const;

  private:
    std::string m_home;
    std::vector<std::string> m_extraEnv;
    std::chrono::seconds m_limit{60};
};
