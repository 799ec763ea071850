/*
 * Implements the frame every job shares: SetJob stores the document, batch, record and time-out,
 * and Run executes DoJob, swallows any exception, then always tells the document the job finished.
 * The other helpers pass progress, job counts, queued commands and report lines on to the document
 * or the batch. FetchPage wraps ReadPage with the batch's tally of host failures, which skips
 * hosts already found unresolvable.
 */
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
    // Reached whether DoJob returned or threw, so every Run ends with one JobFinished call for the
    // batch.
    m_pDoc->JobFinished(*m_pBatch, 1);
}

bool CJobThread::Stopped() const {
    // Set by the global Stop or by the batch's own flag, the same flag MakeSessionOptions gives
    // sessions to abort transfers.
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

bool CJobThread::PushStrStackAll(std::vector<std::string> commands) {
    // Checked before anything is queued, so a stopped job queues none of the commands.
    if (Stopped()) {
        return false;
    }
    m_pDoc->PushStrStackAll(*m_pBatch, std::move(commands));
    return true;
}

void CJobThread::Report(std::string line) {
    m_pBatch->notes.Report(std::move(line));
}

void CJobThread::ReportFailure(std::string message) {
    WriteLog(std::string(ClassName()) + " failed", LOG_NO_VALUE, message);
    m_pBatch->notes.Fail(std::move(message));
}

void CJobThread::PushStrStack(std::string_view command) {
    m_pDoc->PushStrStack(*m_pBatch, command);
}

SessionOptions CJobThread::MakeSessionOptions(int connectFactor, int sendReceiveFactor) const {
    SessionOptions options;
    if (connectFactor > 0) {
        // With m_nTimeout 10 and a factor of 3000 this gives 30000 ms; the total below becomes
        // 100000 ms.
        options.connectTimeoutMs = static_cast<long>(m_nTimeout) * connectFactor;
    }
    if (sendReceiveFactor > 0) {
        options.stallTimeoutMs = static_cast<long>(m_nTimeout) * sendReceiveFactor;
    }
    // However slowly a site sends, one page costs at most ten time-outs.
    options.totalTimeoutMs = static_cast<long>(m_nTimeout) * kTotalTimeoutFactor;
    options.allowPrivateAddresses = m_pDoc->Services().AllowPrivateAddresses;
    options.stopFlag = &m_pBatch->stopped;
    return options;
}

void CJobThread::NoteRequest(std::string_view url, const PageResult& page) const {
    if (m_pBatch) {
        m_pBatch->failures.Note(url, page);
    }
}

PageResult CJobThread::FetchPage(CInternetSession& session, const std::string& url,
                                 std::string_view logMessage, bool tally) const {
    // A skipped host gets no request and is not noted again; the result looks like a
    // name-not-resolved failure.
    if (tally && m_pBatch && m_pBatch->failures.Skip(url)) {
        PageResult skipped;
        skipped.errorCode = kErrNameNotResolved;
        skipped.skipped = true;
        skipped.error = "could not resolve host (not asked again in this run)";
        return skipped;
    }
    PageResult page = session.ReadPage(url);
    if (page.readFailed) {
        WriteLog(logMessage, LOG_NO_VALUE, page.error);
    }
    if (tally && m_pBatch) {
        m_pBatch->failures.Note(url, page);
    }
    return page;
}
