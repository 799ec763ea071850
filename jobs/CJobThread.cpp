#include "jobs/CJobThread.h"

#include <thread>

#include "base/Log.h"

void CJobThread::Start() {
    std::thread([this] { Run(); }).detach();
}

void CJobThread::SetJob(std::shared_ptr<JobContext> doc, std::shared_ptr<BatchState> batch,
                        JobRecord record, int timeoutSeconds) {
    {
        std::lock_guard lock(m_csHandOver);
        m_pJob = std::move(record);
        m_pBatch = std::move(batch);
        m_nTimeout = timeoutSeconds;
        m_pDoc = std::move(doc);  // the document last: the record is complete once it is seen
        m_bHandedOver = true;
        // Notified under the lock: once released, a short job may already have ended and
        // freed this object.
        m_cvHandOver.notify_one();
    }
}

void CJobThread::Run() {
    {
        // Until the hand-over the thread only waits.
        std::unique_lock lock(m_csHandOver);
        m_cvHandOver.wait(lock, [this] { return m_bHandedOver; });
    }
    if (!m_bStarted) {
        m_bStarted = true;
        try {
            DoJob();
        } catch (...) {
            // Nothing leaves the thread: an operation abandoned for want of memory has
            // written its log line already; the job still ends properly.
            WriteLog("Caught unknown exception!", LOG_NO_VALUE, "");
        }
    }
    // The end sequence: the document hears of the end, then the job frees itself.
    std::shared_ptr<JobContext> doc = m_pDoc;
    const bool capped = IsCapped();
    doc->JobFinished(*m_pBatch, 1);
    delete this;
    doc->ThreadEnded(capped);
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

bool CJobThread::LaunchSubJob(int type, JobRecord record) {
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
