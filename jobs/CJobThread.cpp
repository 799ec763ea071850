#include "jobs/CJobThread.h"

#include "base/Log.h"

void CJobThread::SetJob(std::shared_ptr<JobContext> doc, std::shared_ptr<BatchState> batch,
                        JobRecord record, int timeoutSeconds) {
    m_pJob = std::move(record);
    m_pBatch = std::move(batch);
    m_nTimeout = timeoutSeconds;
    m_pDoc = std::move(doc);
}

void CJobThread::Run() {
    try {
        DoJob();
    } catch (...) {
        // Nothing leaves the thread: an operation abandoned for want of memory has written
        // its log line already; the job still ends properly.
        WriteLog("Caught unknown exception!", LOG_NO_VALUE, "");
    }
    m_pDoc->JobFinished(*m_pBatch, 1);
}

bool CJobThread::Stopped() const {
    return g_bStop.load() != 0 || m_pBatch->stopped.load() != 0;
}

WorkList& CJobThread::Work() {
    return m_pJob.workList ? *m_pJob.workList : m_emptyList;
}

void CJobThread::StepProgress(int n) {
    m_pDoc->StepProgress(*m_pBatch, n);
}

void CJobThread::AddJobs(int n) {
    m_pDoc->AddJobs(*m_pBatch, n);
}

bool CJobThread::LaunchSubJob(JobType type, JobRecord record) {
    AddJobs(1);
    return m_pDoc->LaunchJob(m_pBatch, type, std::move(record));
}

void CJobThread::PushStrStack(std::string_view command) {
    m_pDoc->PushStrStack(*m_pBatch, command);
}

SessionOptions CJobThread::MakeSessionOptions(int connectFactor, int sendReceiveFactor) const {
    SessionOptions options;
    if (connectFactor > 0) {
        options.connectTimeoutMs = static_cast<long>(m_nTimeout) * connectFactor;
    }
    if (sendReceiveFactor > 0) {
        options.stallTimeoutMs = static_cast<long>(m_nTimeout) * sendReceiveFactor;
    }
    options.stopFlag = &m_pBatch->stopped;
    return options;
}

PageResult CJobThread::FetchPage(CInternetSession& session, const std::string& url,
                                 std::string_view logMessage) const {
    PageResult page = session.ReadPage(url);
    if (page.readFailed) {
        WriteLog(logMessage, LOG_NO_VALUE, page.error);
    }
    return page;
}
