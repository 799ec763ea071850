#pragma once
// The batch accounting: how many jobs a batch counts and how many ended, how many progress
// steps it expects and how many are done, and the progress text shown for them. A plain value
// with no lock, thread or front end: the document guards it and shows what it returns.

#include <cstdint>
#include <string>

// What a change asks the front end to show; nothing when `post` is false.
struct ProgressNotice {
    bool post = false;
    std::string text;    // message 1125
    int percent = 0;     // the progress bar; below 0: the bar stays as it is
    bool ended = false;  // the batch ended: flush, reload and beep (message 1124)
};

class BatchProgress {
  public:
    void AddJobs(std::int64_t n) { m_nJobs += n; }
    // n jobs ended; the batch ends with its last job.
    ProgressNotice JobFinished(std::int64_t n);
    // A job that was counted but never ran is taken back, so that the batch can still end.
    ProgressNotice TakeBackJob();
    ProgressNotice StepProgress(std::int64_t n);
    // More steps expected. A batch whose steps are all done starts its progress afresh, and
    // its job counts too when no job runs.
    ProgressNotice AddProgressTotal(std::int64_t n);
    ProgressNotice Reset();
    // Stop: every job and step counts as done.
    ProgressNotice Stop();

    bool IsBusy() const { return m_nJobsDone != m_nJobs; }
    const std::string& Text() const { return m_strProgress; }
    int Percent() const { return m_nPercent; }

  private:
    ProgressNotice Show(int percent) const;
    ProgressNotice EndBatch();

    std::int64_t m_nJobs = 0;
    std::int64_t m_nJobsDone = 0;
    std::int64_t m_nSteps = 0;
    std::int64_t m_nStepsDone = 0;
    int m_nPercent = -1;
    std::string m_strProgress = " Progress: 0 %";
};
