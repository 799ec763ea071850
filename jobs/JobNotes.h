#pragma once
// What the jobs of a batch have to say at its end besides the rows they wrote: a line for each
// thing a job did (an import's counts), and the reason a job did nothing. Any thread may add;
// the document takes them when the batch is over.

#include <mutex>
#include <string>
#include <vector>

class JobNotes {
  public:
    void Report(std::string line) {
        std::lock_guard lock(m_mutex);
        m_reports.push_back(std::move(line));
    }
    void Fail(std::string message) {
        std::lock_guard lock(m_mutex);
        m_failures.push_back(std::move(message));
    }
    std::vector<std::string> Reports() const {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    std::vector<std::string> Failures() const {
        std::lock_guard lock(m_mutex);
        return m_failures;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_reports;
    std::vector<std::string> m_failures;
};
