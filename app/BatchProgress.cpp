#include "app/BatchProgress.h"

#include <algorithm>

ProgressNotice BatchProgress::Show(int percent) const {
    ProgressNotice notice;
    notice.post = true;
    notice.text = m_strProgress;
    notice.percent = percent < 0 ? 0 : percent;
    return notice;
}

ProgressNotice BatchProgress::EndBatch() {
    m_nStepsDone = m_nSteps;
    m_strProgress = " Progress: 0 %";
    ProgressNotice notice = Show(0);
    notice.ended = true;
    return notice;
}

ProgressNotice BatchProgress::JobFinished(std::int64_t n) {
    if (m_nJobsDone >= m_nJobs) {
        return {};
    }
    m_nJobsDone += n;
    if (m_nJobsDone >= m_nJobs && m_nJobs > 0) {
        m_nJobsDone = m_nJobs;
        return EndBatch();
    }
    return {};
}

ProgressNotice BatchProgress::TakeBackJob() {
    if (m_nJobs > m_nJobsDone) {
        --m_nJobs;
        if (m_nJobs == m_nJobsDone && m_nJobs > 0) {
            return EndBatch();
        }
    }
    return {};
}

ProgressNotice BatchProgress::StepProgress(std::int64_t n) {
    m_nStepsDone = std::min(m_nStepsDone + n, m_nSteps);
    if (m_nSteps != 0) {
        m_nPercent = static_cast<int>(m_nStepsDone * 100 / m_nSteps);
        m_strProgress = " Progress: " + std::to_string(m_nPercent) + " %";
    } else {
        m_nPercent = -1;
        m_strProgress = " Progress: ";
    }
    return Show(m_nPercent);
}

ProgressNotice BatchProgress::AddProgressTotal(std::int64_t n) {
    if (m_nSteps != m_nStepsDone) {
        m_nSteps += n;
        return {};
    }
    // The job counts start again only when no job runs: a batch whose steps are all done may
    // still have jobs at work (a step total is an estimate), and a start that joins it must
    // not let their ends count against its own jobs.
    if (m_nJobsDone == m_nJobs) {
        m_nJobs = m_nJobsDone = 0;
    }
    m_nSteps = n;
    m_nStepsDone = 0;
    m_nPercent = -1;
    m_strProgress = " Progress: 0 %";
    return Show(0);
}

ProgressNotice BatchProgress::Reset() {
    m_nJobs = m_nJobsDone = 0;
    m_nSteps = m_nStepsDone = 0;
    m_nPercent = -1;
    m_strProgress = " Progress: 0 %";
    return Show(0);
}

ProgressNotice BatchProgress::Stop() {
    m_nJobsDone = m_nJobs;
    m_nStepsDone = m_nSteps;
    m_strProgress = " Progress: stoped ";
    ProgressNotice notice;
    notice.post = true;
    notice.text = m_strProgress;
    notice.percent = -1;  // the bar stays where it is
    notice.ended = true;
    return notice;
}
