#pragma once
// The command-line program's answer to what the core asks of a front end. Messages 1124 and
// 1125 may come from any job thread: they are queued, and the main thread drains the queue
// while it waits for a batch. The progress text is kept on one line of stderr.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/FrontEnd.h"

class CliFrontEnd : public FrontEnd {
  public:
    CliFrontEnd(std::ostream& out, std::ostream& progress);

    void Post1124() override;
    void Post1125(const std::string& progressText) override;
    void AppendEvaluationRow(const std::string& domain) override;
    void SetProgressBar(int) override {}
    // Nothing shows the tables between two calls of the program.
    void ReloadGrids() override {}
    // The command line stays silent.
    void Beep() override {}
    void OpenUrl(const std::string& url) override;
    // "kestrova-cli: " + text on stderr (a line already shown is not repeated); the program
    // then exits 1.
    void ReportError(const std::string& text) override;
    // A flush tried again: only the log has it; what is finally lost comes as an error.
    void ReportRetry(const std::string&) override {}
    // Database failures reported so far.
    int Errors() const { return m_nErrors.load(); }

    // Main thread: waits up to `timeout` for posted messages, then handles all that are
    // queued: a 1124 (one for several) through `flush`, the last progress text shown when it
    // differs from the one on the line.
    void Drain(std::chrono::milliseconds timeout, const std::function<void()>& flush);
    // Ends the progress line, when one is shown, with a line break.
    void EndProgressLine();
    // Domains the jobs have found so far.
    int RowsFound() const { return m_nRowsFound.load(); }

  private:
    std::ostream& m_out;
    std::ostream& m_progress;

    std::mutex m_csQueue;
    std::condition_variable m_cvQueue;
    int m_nFlushes = 0;           // 1124s queued
    bool m_bTextPosted = false;   // a 1125 is queued
    std::string m_strPostedText;  // the text of the last 1125 queued

    // Main thread only.
    std::string m_strShown;
    bool m_bLineOpen = false;

    std::mutex m_csOut;
    std::atomic<int> m_nRowsFound{0};
    std::atomic<int> m_nErrors{0};
    std::vector<std::string> m_shownErrors;  // guarded by m_csOut
};
